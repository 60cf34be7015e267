#pragma once
// The seersucker pictures that ship with the program: grey pictures whose
// pixel values raise (above 26) or lower (below 26) the lightness of the
// seersucker stripes of a woven design, as puckers, crinkles and blisters.
// The generator writes them into the tree's Sucker folder; the tests make
// them again to check that each shipped file reads back as it was made.
#include <QString>
#include <functional>
#include <vector>

class TMorvatBitmap;
class TPalette;

struct TSuckerPicture {
    QString FileName; // in the Sucker folder
    // Makes the 8-bit picture with its grey colour table.
    std::function<bool(TMorvatBitmap& picture)> Make;
};

std::vector<TSuckerPicture> StarterSuckerPictures();

// The palette every picture carries: entry v shows the pixel value v as a
// grey, lighter or darker as the picture makes the fabric.
void SuckerPalette(TPalette& palette);

// Writes a picture as an after-processing picture file (".apt") with its
// thumbnail; false when the file cannot be written.
bool WriteSuckerPicture(const QString& path, TMorvatBitmap& picture);
