/*
 * Looks up zoom pairs in the fixed step table by exact match and moves along it by index, so an
 * unreduced pair such as 2:2 counts as outside it.
 */
#include "ZoomSteps.h"

int ZoomStepIndex(int32_t zoomIn, int32_t zoomOut) {
    for (size_t i = 0; i < kZoomSteps.size(); ++i)
        if (kZoomSteps[i].zoomIn == zoomIn && kZoomSteps[i].zoomOut == zoomOut)
            return static_cast<int>(i);
    return -1;
}

int NextZoomStep(int32_t zoomIn, int32_t zoomOut) {
    const int step = ZoomStepIndex(zoomIn, zoomOut);
    // From 1:1, index 8, this gives 9; from 16:1, index 16, it gives -1.
    return step < 0 || step + 1 >= int(kZoomSteps.size()) ? -1 : step + 1;
}

int PreviousZoomStep(int32_t zoomIn, int32_t zoomOut) {
    const int step = ZoomStepIndex(zoomIn, zoomOut);
    return step <= 0 ? -1 : step - 1;
}

QString ZoomStatusText(int32_t zoomIn, int32_t zoomOut) {
    // From 4:1 on the steps differ by ZoomIn alone.
    if (zoomIn >= 4) {
        // The zoomOut value is ignored here.
        for (const TZoomStep& s : kZoomSteps)
            if (s.zoomIn == zoomIn) return QString::fromLatin1(s.statusText);
        return QString();
    }
    const int step = ZoomStepIndex(zoomIn, zoomOut);
    return step < 0 ? QString() : QString::fromLatin1(kZoomSteps[size_t(step)].statusText);
}
