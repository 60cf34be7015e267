#pragma once
// Pieces shared by the parts of the simulation that are no part of the
// plan's interface: the yarn walk, the colour table of one colouring, map
// allocation within the picture limits, and failure reporting.
#include "ErrorCode.h"
#include "ErrorLog.h"
#include "Plan.h"
#include "PlanMath.h"
#include "Random.h"

#include <cstdint>
#include <memory>
#include <vector>

// The yarn walk: the yarns of a side laid one after the other from 0 along
// a length, as the layers, the strips and the yarn count lay them. Next
// gives each yarn with its placement and its position p along the length.
class TYarnWalk {
public:
    TYarnWalk(TPlan& plan, int side, double length);
    bool Next();

    YarnPlacement placement;
    double p = 0.0;
    bool failed = false;

private:
    bool EndOfStripe();

    TPlan& plan_;
    int side_;
    double length_;
    ArrayWalkState walk_;
    double sum_ = 0.0;
    int64_t inStripe_ = 0;
    bool done_ = false;
    bool laid_ = false; // a yarn was given and its step is still to be made
    bool snap_ = true;
    int64_t yarnsInPass_ = 0;
    int32_t restarts_ = 0;
};

// The colour of every yarn-map code without bit 15, for one colouring:
// 0x00RRGGBB, or kNoYarnColor where the code's slot holds no yarn.
class TCodeColors {
public:
    static constexpr uint32_t kNoYarnColor = 0xFF000000u;
    enum class ShadeRule { Pattern, Strip };

    void Build(const TYarnArrange* arrange, uint8_t wovenEffect, uint32_t background,
               ShadeRule rule);
    uint32_t Rgb(YarnMapCode c) const { return rgb_[c & 0x7FFF]; }
    uint16_t Rgb555(YarnMapCode c) const { return rgb555_[c & 0x7FFF]; }

private:
    std::vector<uint32_t> rgb_;
    std::vector<uint16_t> rgb555_;
};

inline uint16_t Pack555(uint32_t rgb) {
    return static_cast<uint16_t>(((rgb >> 9) & 0x7C00) | ((rgb >> 6) & 0x03E0) |
                                 ((rgb >> 3) & 0x001F));
}
inline uint32_t Widen5(uint32_t v) {
    return (v << 3) | (v >> 2);
}
inline uint32_t Unpack555(uint16_t v) {
    return (Widen5((v >> 10) & 31) << 16) | (Widen5((v >> 5) & 31) << 8) | Widen5(v & 31);
}

// Largest map or picture the plan makes: 65535 a side and 2 GiB.
bool PictureSizeAllowed(int64_t width, int64_t height, int bytesPerPixel);
// Whether the machine's memory can hold this many more bytes at once: at
// most three quarters of the physical memory.
bool MemoryAllows(int64_t bytes);
// A new zero-filled map of the size, locked; null when it cannot be had.
std::unique_ptr<TYarnMap> NewLockedMap(int64_t width, int64_t height);
// A new 16-bit bottom-up bitmap, or null.
std::unique_ptr<TMorvatBitmap> NewPatternBitmap(int64_t width, int64_t height);

// One line of a yarn's wobble within its room: the position for this line,
// then the step turned back at either edge of the room and taken.
inline int32_t WobbleLine(double p, double& o, double& d, double room) {
    const int32_t position = ClampInt32(TruncToInt64(p + o));
    if ((d >= 0 && o + d >= room) || (d < 0 && o + d < 0)) d = -d;
    o += d;
    return position;
}

// Lays the walk's yarn over `lines` lines through put(line), in the draws
// of the program's generator that make a design weave the same way every
// time: the yarn's phase along its picture when it has none yet, then,
// with room and `wobble`, the start and step of its wander; else it lies
// straight at `straight`.
template <typename Put>
void LayYarnLines(YarnPlacement& placement, double p, int32_t& phase, bool wobble, int32_t tension,
                  double straight, int64_t lines, Put put) {
    if (phase <= 0 || phase >= placement.imageWidth) phase = Random(placement.imageWidth);
    const double room = placement.play;
    if (room > 0 && wobble) {
        double o = 0.01 * Random(int(TruncToInt64(100.0 * room)));
        double d = room / (double(tension) * room + Random(10));
        for (int64_t line = 0; line < lines; ++line) {
            placement.position = WobbleLine(p, o, d, room);
            put(int32_t(line));
        }
    } else {
        placement.position = ClampInt32(TruncToInt64(straight));
        for (int64_t line = 0; line < lines; ++line)
            put(int32_t(line));
    }
}

// Writes the failure to the error log under the routine's name (source
// "Plan") and, for ReportPlanFailure, shows it with an OK button.
void ReportPlanFailure(ErrorCode code, const char* function, int line);
void LogPlanFailure(ErrorCode code, const char* function, int line);
#define QB_PLAN_FAIL(code, function) ReportPlanFailure((code), (function), __LINE__)
#define QB_PLAN_LOG(code, function) LogPlanFailure((code), (function), __LINE__)

// Reports percent steps, dropping repeats of the same value.
class TPercentProgress {
public:
    void Set(int64_t percent);

private:
    int64_t last_ = -1;
};

// The crossing walk that interlaces the two layers into the side maps. The
// weave cell of each crossing comes from the weave source.
struct TWeaveSource {
    // Drawn pattern: one weave across the whole width.
    const TTextureChoice* pattern = nullptr;
    // Weave array: the arrangement's rows, each naming a weave slot.
    const TTextureArrange* arrange = nullptr;

    void StartPick(int64_t pick);
    uint8_t Cell() const;
    void NextColumn(int64_t pick);

private:
    const TTextureChoice* weave_ = nullptr;
    size_t arrayRow_ = 0;
    int64_t column_ = 0;
    int64_t weaveRow_ = 0;
    void TakeArrayRow(size_t index, int64_t pick);
};

// useYarnPx: the yarn size is the group's one-yarn width and stripes are
// not snapped (the driver's Correction, the old-file weaving's exact
// colour). Ends when the walk is complete or a side has no usable row.
void RunCrossingWalk(TPlan& plan, TYarnMap* front, TYarnMap* back, int32_t width, int32_t height,
                     bool useYarnPx, TWeaveSource& weave);
