/*
 * Works out where ruler ticks fall and what they read. RulerStepFor settles the pixels and the
 * value of one division for a unit, resolution and zoom; RulerTicks then walks the divisions with
 * that step, taking each tick's class from RulerTickClass and its text from RulerLabel. Nothing is
 * kept between calls, so a change of unit, resolution or zoom needs a new step first.
 */
#include "RulerScale.h"

#include "Formats.h"

#include <cmath>

TRulerStep RulerStepFor(TUnit unit, int32_t dpi, double zoom, bool bandRuler) {
    TRulerStep step;
    double e = 0;
    switch (unit) {
    case uInch:
        step.Divisions = 8;
        step.TickDivisor = 3;
        e = dpi * zoom;
        break;
    case uCm:
        step.Divisions = 10;
        step.TickDivisor = 4;
        e = bandRuler ? dpi * zoom * 0.39370078740157477 : dpi * zoom / 2.54;
        break;
    default:
        step.Divisions = 10;
        step.TickDivisor = 4;
        e = zoom * 100;
        break;
    }
    // Without a positive finite step the loops below would never end.
    if (!(e > 0) || !std::isfinite(e) || dpi <= 0) return step;
    const double d = step.Divisions;
    e /= d;
    double g = 1.0 / d;
    // Both loops scale e and g together, so a tick's value still matches its place. Inches at 96
    // dpi and zoom 0.25 start at 3 pixels per 1/8; one pass gives 24 pixels per whole inch.
    if (zoom < 1) {
        while (e <= d) {
            e *= d;
            g *= d;
        }
    } else {
        while (e >= 3 * d) {
            e /= d;
            g /= d;
        }
    }
    step.PixelsPerDivision = e;
    step.DivisionValue = g;
    step.Valid = true;
    return step;
}

int32_t RulerTickClass(TUnit unit, int64_t division) {
    if (unit == uInch) return division % 8 == 0 ? 1 : 2;
    const int64_t r = division % 10;
    if (r == 0) return 0;
    if (r == 5) return 2;
    return 3;
}

QString RulerLabel(TUnit unit, int64_t division, double divisionValue, TDotLabels dots) {
    const double value = double(division) * divisionValue;
    // Rounding absorbs the floating error of the product: division 3 at 0.1 reads 30.
    if (unit == uDot && dots == TDotLabels::Count)
        return QString::number(static_cast<qint64>(std::llround(value * 100)));
    if (unit != uInch) return FormatFixed(value, 2);
    TFraction fraction(10);
    fraction.Value(value);
    if (fraction.denominator == 1) return QString::number(fraction.numerator);
    // A length past one inch reads as a mixed number: 2 1/8, not 17/8.
    const int whole = fraction.numerator / fraction.denominator;
    const QString part = QStringLiteral("%1/%2")
                             .arg(fraction.numerator % fraction.denominator)
                             .arg(fraction.denominator);
    return whole == 0 ? part : QStringLiteral("%1 %2").arg(whole).arg(part);
}

std::vector<TRulerTick> RulerTicks(TUnit unit, const TRulerStep& step, int32_t start, double zoom,
                                   double length, TDotLabels dots) {
    std::vector<TRulerTick> ticks;
    // An infinite length would keep the loop below from ending.
    if (!step.Valid || !(step.PixelsPerDivision > 0) || !std::isfinite(length)) return ticks;
    const double e = step.PixelsPerDivision;
    const double o = double(start) * zoom / e;
    if (!std::isfinite(o)) return ticks;
    // A start of 30 at zoom 1 and 12 pixels gives o = 2.5: w = 0 falls before the band and is
    // skipped, w = 1 puts division 3 at pixel 6.
    const double u = std::floor(o);
    const double v = o - u;
    for (int64_t w = 0;; ++w) {
        const double p = double(w) - v;
        if (p < 0) continue;
        const double offset = p * e;
        if (!(offset < length)) break;
        TRulerTick tick;
        tick.Offset = offset;
        tick.Division = static_cast<int64_t>(u) + w;
        tick.Class = RulerTickClass(unit, tick.Division);
        tick.Labelled = tick.Division % step.Divisions == 0;
        if (tick.Labelled) tick.Label = RulerLabel(unit, tick.Division, step.DivisionValue, dots);
        ticks.push_back(tick);
    }
    return ticks;
}
