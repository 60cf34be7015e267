#pragma once
// The DY loom file: the design's pattern weave reduced to its shafts (alike
// ends share a shaft), one line per pick with the lifted shafts (at most 22),
// a selector bit for the pick's weft yarn (one of eight) and one for its
// density (one of four); and, from the same reduction, the drafting and
// pegging texts of the product data sheet.
#include "ErrorCode.h"
#include "MorvatBitmap.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TPlan;

// One weft stripe after the repeats are played out.
struct DYStripe {
    uint8_t yarnCode = 0;
    int32_t threadCount = 0;
    double density = 0.0;
    int32_t repeatCount = 0;
};

class TDYformat {
public:
    // Shafts a DY loom file may use: a pattern with more distinct ends is
    // not exported. The same number is the images' room for shafts when the
    // pattern is wider than 255 ends (narrower ones have a shaft per end).
    static constexpr int32_t kMaxShafts = 200;
    // Shafts a DY line can lift.
    static constexpr int32_t kLineShafts = 22;
    // Picks a file may hold (its lines), and so the bound of the weft list
    // and of the least common multiple.
    static constexpr int64_t kMaxPicks = int64_t(1) << 22;
    // Status of a design that cannot be exported.
    static constexpr ErrorCode kNotExportable = 0x40000600;

    TDYformat();
    ~TDYformat();
    TDYformat(const TDYformat&) = delete;
    TDYformat& operator=(const TDYformat&) = delete;

    // The pattern of the current design window's plan, or of the plan given:
    // the detail image, the shafts and the drafting array. False, after one
    // log record, without a pattern, when an image cannot be made, or when
    // the pattern is wider than 255 ends and has more than kMaxShafts
    // distinct ends (their threading would be lost).
    bool LoadDesign();
    bool LoadDesign(const TPlan& plan);
    // Distinct ends of the detail image; each new one takes the next shaft.
    int32_t SetDetailImage();
    // The distinct ends the last SetDetailImage found.
    int32_t DistinctEnds() const { return distinctEnds_; }
    // The lifting and threading images reduced to the shafts found.
    void MinShaft();
    void MakeLiftingPlan();
    // The weft picks of the current design's (or the given plan's) weft rows.
    // False, after one log record, when there are more than kMaxPicks.
    bool MakeWeftList();
    bool MakeWeftList(const TPlan& plan);
    void ExpandRepeats(const TPlan& plan);
    void ExpandRepeatCounts();
    // Writes the file at folder/name, replacing one that is there. 0, or -1
    // (logged) when there is nothing to write, the lines would exceed
    // kMaxPicks, or the file cannot be written.
    int32_t SaveToFile(const QString& folder, const QString& name);
    // The file's text: the line count and one line per pick, CR-ended.
    QByteArray MakeFileText() const;

    bool MakeDraftingArray();
    // Mode 0 the compact text, 1 the list of every end's shaft.
    void MakeDraftingString(int mode, QString& text);
    void MakePegingStrings();

    // 8-bit pictures of the reduction, rows from the top: the pattern (row y
    // holds pattern row H - 1 - y), the lifting plan (a column per shaft, a
    // row per pick) and the threading (a column per end, a row per shaft).
    std::unique_ptr<TMorvatBitmap> DetailImage;
    std::unique_ptr<TMorvatBitmap> LiftingImage;
    std::unique_ptr<TMorvatBitmap> ThreadingImage;
    std::vector<std::vector<uint16_t>> LiftingPlan;
    // Per pick: the yarn index and the density index.
    std::vector<std::array<uint16_t, 2>> WeftList;
    int32_t ShaftCount = 0;
    int32_t LiftingCount = 0;
    int32_t WeftCount = 0;
    std::array<RGBQUAD, 256> Palette{};
    std::vector<DYStripe> Stripes;
    std::vector<int32_t> Drafting;
    QStringList PegStrings;

private:
    // The stripes as the rows give them, before the repeat counts.
    std::vector<DYStripe> rowStripes_;
    std::vector<uint8_t> yarnCodes_;
    std::vector<double> densities_;
    int32_t distinctEnds_ = 0;
};

// The whole export the file manager's DY save runs on the current design:
// load, lifting plan, weft list, file. 0, kNotExportable when the design
// cannot be exported (logged; among others a pattern of more than kMaxShafts
// distinct ends), or 0x40000105 when the file cannot be written.
ErrorCode ExportDYFile(const QString& folder, const QString& name);
ErrorCode ExportDYFile(const TPlan& plan, const QString& folder, const QString& name);
