// Writes the seersucker pictures that ship with the program into the tree's
// Sucker folder, "Sucker.apt" (the weaving dialog's first choice) among them.
//
//   quilba_suckergen <seersucker folder>
#include "MorvatBitmap.h"
#include "SuckerPictures.h"

#include <QDir>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quilba_suckergen <seersucker folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "quilba_suckergen: cannot create %s\n", argv[1]);
        return 1;
    }
    for (const TSuckerPicture& entry : StarterSuckerPictures()) {
        TMorvatBitmap picture;
        if (!entry.Make(picture) ||
            !WriteSuckerPicture(folder + QLatin1Char('/') + entry.FileName, picture)) {
            std::fprintf(stderr, "quilba_suckergen: cannot write %s\n",
                         entry.FileName.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
