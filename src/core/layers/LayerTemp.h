#pragma once
// The layer files of the layered views live in one private folder of the
// running program (inside the system's temporary folder, readable by the
// user alone, removed at exit). Each name is made by creating the file
// exclusively, so no two layers, programs or users ever share one and no
// name can be guessed beforehand.
#include <QString>

namespace LayerTemp {

// The private folder, made on first use; empty when it cannot be made.
QString Folder();
// A new, empty file of its own in the private folder; its full path, or an
// empty text when no file could be made.
QString MakeLayerTempName();

} // namespace LayerTemp
