#pragma once
// The tick tables of the rulers: how many pixels a division takes at a unit,
// resolution and zoom, which divisions a band shows from its first bitmap
// position, how long each tick is and what the labels read. The ruler
// controls only draw what this gives them.
#include "Tputils.h"

#include <QString>
#include <cstdint>
#include <vector>

struct TRulerStep {
    int32_t Divisions = 10;       // d: minor divisions per major step
    double PixelsPerDivision = 0; // e, after the coarsening or refining
    double DivisionValue = 0;     // g: a division in major units
    int32_t TickDivisor = 4;      // f
    // False when the resolution or zoom leaves no positive finite step; the
    // rulers then draw no ticks.
    bool Valid = false;
};

// The step of a unit at a resolution and zoom (screen pixels per dot). The
// band ruler and the strip ruler reach a centimetre in different ways
// (x 0.3937... or / 2.54), which can differ in the last bits.
TRulerStep RulerStepFor(TUnit unit, int32_t dpi, double zoom, bool bandRuler);

struct TRulerTick {
    double Offset = 0;    // p x e: pixels from the band's base position
    int64_t Division = 0; // n
    int32_t Class = 0;    // 0 longest ... 3 shortest
    bool Labelled = false;
    QString Label;
};

// How dot labels read: hundreds of dots ("0.10" at 10 dots), as the
// design rulers show them, or the count of dots itself ("10"), as the weave
// designer counts its cells.
enum class TDotLabels { Hundreds, Count };

// The ticks of a band whose first shown bitmap position is start, while the
// offset stays below length (pixels along the band from the base). The
// label of division n is "%f" of n x g for dots and centimetres and the
// fraction of n x g for inches ("3/2", "1"); dots counted read n x g x 100.
std::vector<TRulerTick> RulerTicks(TUnit unit, const TRulerStep& step, int32_t start, double zoom,
                                   double length, TDotLabels dots = TDotLabels::Hundreds);

// The tick class of a division: inches 1 on a whole inch and 2 otherwise;
// other units 0 on a multiple of 10, 2 on 5, 3 otherwise.
int32_t RulerTickClass(TUnit unit, int64_t division);
QString RulerLabel(TUnit unit, int64_t division, double divisionValue,
                   TDotLabels dots = TDotLabels::Hundreds);
