/*
 * Builds a weave band's record, multiplying in 64 bits so that 70000 ends times 40000 repeats is
 * refused rather than wrapped.
 */
#include "ArrangeDatas.h"

#include <limits>

bool MakeTextureArrayRow(int32_t textureNo, int32_t repeats, int32_t weaveWidth,
                         TextureArrayRow& row) {
    if (repeats < 0 || weaveWidth < 0) return false;
    const int64_t ends = int64_t(weaveWidth) * repeats;
    if (ends > std::numeric_limits<int32_t>::max()) return false;
    row = TextureArrayRow{textureNo, repeats, static_cast<int32_t>(ends)};
    return true;
}
