#pragma once
// The weave generator's rules: a weave made from a short list of interlacing
// numbers (warp up, weft up, alternating) instead of drawn cell by cell. The
// generator dialog fills the inputs from its controls, runs the rule its
// choice selects and hands the result to the weave designer.
//
// Pure computation: no file, no window.
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

enum TMarkWeaveType : int { mwPlain = 0, mwTwill = 1, mwSatin = 2 };
// Kinds of plain weave and of twill; a satin has only kind 0 (Normal).
enum TMarkPlainKind : int { mkNormal = 0, mkDerivation = 1, mkFancy = 2, mkFancyMat = 3 };
enum TMarkTwillKind : int { mkTwillNormal = 0, mkBrokenTwill = 1 };

// The largest result a rule makes: the weave designer's largest weave.
inline constexpr int32_t kMaxMarkSize = 999;

class TMarkRules {
public:
    static constexpr int kNumberCells = 10;

    // ---- inputs, as the dialog's controls hold them
    int WeaveType = mwPlain;
    int Kind = 0;
    std::array<QString, kNumberCells> WarpTexts; // the warp number grid, left to right
    std::array<QString, kNumberCells> WeftTexts; // the weft number grid
    QString StepText;
    QString RepeatText;
    bool Weft = false;          // the "Weft" box, where it is enabled
    bool DirectionRight = true; // the direction toggle: up is right

    // ---- the result: ResultWidth ends by ResultHeight picks
    int32_t ResultWidth = 0;
    int32_t ResultHeight = 0;
    std::vector<int32_t> ResultCells; // column by column: end e holds picks 0..H-1
    int32_t Cell(int32_t e, int32_t p) const { return ResultCells[size_t(e) * ResultHeight + p]; }

    // The count of numbers read (0..10) or -1 for a cell that is not a
    // number; the numbers read are appended to out and added to sum.
    int ReadWarpNumbers(int64_t* sum, std::vector<int32_t>* out) const;
    int ReadWeftNumbers(int64_t* sum, std::vector<int32_t>* out) const;
    // R, the repeat: the sum of every warp and weft number; -1 when a grid
    // cannot be read.
    int32_t GetRepeat() const;
    // Sizes the result for the Normal rules; false when R is -1 or the size
    // lies outside 1..999.
    bool AllocMark(bool zeroStep);

    bool MakeNormal();
    bool MakeNormalWeft();
    bool MakePlainDerivation();
    bool MakePlainFancy();
    bool MakePlainFancyMat();
    bool MakeBrokenTwill();
    bool MakeBrokenTwillWeft();
    // Dispatch by kind and the Weft box.
    bool MakePlain();
    bool MakeTwill();
    // What OK runs for the present type, kind and Weft box: the sizing and the
    // rule of that choice. False when the rule fails.
    bool Run();

    // The result as weave cells, pick by pick from pick 0 (the layout of a
    // library weave), 1 for a raised end.
    std::vector<uint8_t> WeaveCells() const;

private:
    struct TSequence {
        std::vector<uint8_t> S; // the base sequence; its length is R
        int32_t WarpCount = 0, WeftCount = 0;
        int64_t WarpSum = 0, WeftSum = 0;
    };
    // The base sequence S; false when a grid cannot be read or the numbers
    // are too large for a weave.
    bool ReadSequence(TSequence& seq) const;
    bool SizeResult(int64_t width, int64_t height);
    bool CheckNormal(std::vector<uint8_t>& s, int32_t& step) const;
    // The broken twill's checks: the ends (or picks) of the first run m, the
    // offset at the break t and the result's extent along the break.
    bool BrokenTwillPlan(std::vector<uint8_t>& s, int32_t& m, int32_t& t, int32_t& extent) const;
    void SetCell(int32_t e, int32_t p, int32_t v) { ResultCells[size_t(e) * ResultHeight + p] = v; }
};
