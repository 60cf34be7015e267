#include "DesignerDetail.h"

#include "Texture.h"

#include <algorithm>

void SetThreadingMark(TWeaveGrid& threading, int32_t end, int32_t row) {
    if (end < 0 || end >= threading.Width || row < 0 || row >= threading.Height) return;
    for (int32_t y = 0; y < threading.Height; ++y)
        threading.At(end, y) = y == row ? 1 : 0;
}

int32_t SetDetailImage(const TWeaveGrid& weave, TWeaveGrid& threading, TWeaveGrid& lift) {
    const int32_t w = weave.Width, h = weave.Height, shafts = threading.Height;
    if (threading.Width != w || lift.Width != shafts || lift.Height != h) return 0;
    // The weave model's draft groups the ends by their cells (alike ends
    // share a shaft, numbered from the left); the row order does not matter
    // to it, so the designer's top-down grid goes in as it is.
    TWeaveShafts draft;
    if (!DeriveShafts(weave.Cells.data(), w, h, draft)) return 0;
    for (int32_t e = 0; e < w; ++e) {
        const int32_t k = draft.EndShaft[size_t(e)];
        // Ends beyond the S-th distinct one get no mark (row below 0).
        SetThreadingMark(threading, e, shafts - 1 - k);
    }
    const int32_t used = std::min(draft.ShaftCount, shafts);
    for (int32_t p = 0; p < h; ++p) {
        const uint8_t* row = draft.LiftPlan.data() + size_t(p) * size_t(draft.LiftRowBytes);
        for (int32_t k = 0; k < used; ++k)
            lift.At(k, p) = row[k];
    }
    return draft.ShaftCount;
}

bool CenterImageChange(const TWeaveGrid& threading, const TWeaveGrid& lift, TWeaveGrid& weave) {
    const int32_t w = weave.Width, h = weave.Height, shafts = threading.Height;
    if (threading.Width != w || lift.Width != shafts || lift.Height != h || shafts < 1)
        return false;
    std::vector<int32_t> shaftOfEnd(size_t(w), 0);
    for (int32_t r = 0; r < shafts; ++r)
        for (int32_t e = 0; e < w; ++e)
            if (threading.At(e, r) != 0) shaftOfEnd[size_t(e)] = shafts - 1 - r;
    for (int32_t p = 0; p < h; ++p)
        for (int32_t e = 0; e < w; ++e)
            weave.At(e, p) = lift.At(shaftOfEnd[size_t(e)], p);
    return true;
}

int32_t ShaftMinimize(const TWeaveGrid& weave, TWeaveGrid& threading, TWeaveGrid& lift) {
    const int32_t distinct = SetDetailImage(weave, threading, lift);
    if (distinct <= 1) return distinct;
    // More distinct ends than shafts would leave shafts without a threading
    // row or lifting column; keep to the shafts there are and to 2..20.
    const int32_t shafts = threading.Height;
    const int32_t n = std::min(std::clamp(distinct, kMinDetailShafts, kMaxDetailShafts), shafts);
    TWeaveGrid cutThreading = CopyCells(threading, {0, shafts - n, threading.Width, shafts});
    TWeaveGrid cutLift = CopyCells(lift, {0, 0, n, lift.Height});
    threading = std::move(cutThreading);
    lift = std::move(cutLift);
    return n;
}
