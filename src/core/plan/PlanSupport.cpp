// Support of the simulation: picture limits, map allocation, failure
// reports and percent progress.
#include "PlanInternal.h"

#include "ImagingKit.h"
#include "Progress.h"

#include <new>
#include <unistd.h>

// The sides are tested first, so the byte count is only worked out for sides within kKitMaxSide.
bool PictureSizeAllowed(int64_t width, int64_t height, int bytesPerPixel) {
    return width >= 1 && height >= 1 && width <= kKitMaxSide && height <= kKitMaxSide &&
           width * height * bytesPerPixel <= kKitMaxBytes;
}

bool MemoryAllows(int64_t bytes) {
    // The machine's memory, asked once: asking is a call into the system,
    // made at every weave otherwise.
    static const int64_t limit = [] {
        const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
        if (pages <= 0 || pageSize <= 0) return int64_t(-1); // unknown
        // Three quarters of the memory. Dividing before multiplying keeps the numbers small and
        // drops at most three pages: 1003 pages count as 750.
        return int64_t(pages) / 4 * 3 * int64_t(pageSize);
    }();
    return limit < 0 || bytes <= limit; // unknown: let the allocation decide
}

// The map comes back already locked, and the caller has to unlock it. Null means a refused size,
// no memory or a failed lock.
std::unique_ptr<TYarnMap> NewLockedMap(int64_t width, int64_t height) {
    if (!PictureSizeAllowed(width, height, 2)) return nullptr;
    auto map = std::unique_ptr<TYarnMap>(new (std::nothrow) TYarnMap());
    if (!map || !map->Allocate(int32_t(width), int32_t(height)) || !map->Lock()) return nullptr;
    return map;
}

// A map of the right size is kept with its old cells, so the caller must write every cell. Success
// leaves it locked. If a kept map cannot be locked it stays in place; if a new one cannot be made
// the pointer is null.
bool KeepLockedMap(std::unique_ptr<TYarnMap>& map, int64_t width, int64_t height, bool written) {
    if (map && map->IsAllocated() && map->Width() == width && map->Height() == height)
        return map->Lock() != nullptr;
    // Let go before the new map is allocated, so that the two are not held at once.
    map.reset();
    if (!PictureSizeAllowed(width, height, 2)) return false;
    map.reset(new (std::nothrow) TYarnMap());
    if (map && map->AllocateForOverwrite(int32_t(width), int32_t(height)) && map->Lock()) {
        if (written) TPMemoryDetail::AskForPages(map->Elements(), size_t(map->SizeInBytes()));
        return true;
    }
    map.reset();
    return false;
}

std::unique_ptr<TMorvatBitmap> NewPatternBitmap(int64_t width, int64_t height) {
    if (!PictureSizeAllowed(width, height, 2)) return nullptr;
    auto bitmap = std::make_unique<TMorvatBitmap>();
    bitmap->SetBottomUp(true);
    if (!bitmap->Create(int32_t(width), int32_t(height), 16, nullptr)) return nullptr;
    return bitmap;
}

// A kept bitmap still shows its old pixels. Depth and orientation must match as well as size, and
// on failure the pointer is null.
bool KeepPatternBitmap(std::unique_ptr<TMorvatBitmap>& bitmap, int64_t width, int64_t height,
                       bool written) {
    if (bitmap && bitmap->HasPixels() && bitmap->BitsPerPixel == 16 && bitmap->BottomUp &&
        bitmap->Width == width && bitmap->Height == height)
        return true;
    bitmap.reset();
    bitmap = NewPatternBitmap(width, height);
    if (!bitmap) return false;
    if (written)
        TPMemoryDetail::AskForPages(bitmap->GetHandle()->Pixels.get(),
                                    size_t(bitmap->GetBytesPerLine()) * size_t(bitmap->Height));
    return true;
}

void ReportPlanFailure(ErrorCode code, const char* function, int line) {
    WriteErrorLog(code, "Plan", function, line);
    ShowErrorMessage(code, mbOK);
}

// For failures the user is not told about: the same log entry without the message.
void LogPlanFailure(ErrorCode code, const char* function, int line) {
    WriteErrorLog(code, "Plan", function, line);
}

// Cheap enough to call for every row: 1000 rows give at most about a hundred updates.
void TPercentProgress::Set(int64_t percent) {
    if (percent == last_) return;
    last_ = percent;
    ProgressSetPosition(double(percent));
}
