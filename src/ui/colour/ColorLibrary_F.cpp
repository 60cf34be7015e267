#include "ColorLibrary_F.h"

#include "MainImage.h"

TPaletteChangedCallback& ColorLibraryPaletteChanged() {
    static TPaletteChangedCallback callback = &RecolourCurrentDocument;
    return callback;
}
