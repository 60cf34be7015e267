/*
 * Lets a number beyond the range stand in a spin box while it is typed. Qt calls validate after
 * each edit, and the overrides turn some of the base class's Invalid answers into Intermediate. On
 * commit Qt hands text that is not yet acceptable to fixup, which clamps the number and writes the
 * text anew. Both strip the text with the same helper, so they read the same number.
 */
#include "SpinEdit.h"

#include <algorithm>
#include <cmath>

namespace {

// The number part of a spin field's text: without prefix, suffix and blanks.
QString NumberPart(const QString& prefix, const QString& suffix, QString text) {
    if (!prefix.isEmpty() && text.startsWith(prefix)) text.remove(0, prefix.size());
    if (!suffix.isEmpty() && text.endsWith(suffix)) text.chop(suffix.size());
    return text.trimmed();
}

// A minus sign may only be typed where the range reaches below zero.
bool SignAllowed(const QString& number, double minimum) {
    return !number.startsWith(QLatin1Char('-')) || minimum < 0;
}

} // namespace

TSpinEdit::TSpinEdit(QWidget* parent) : QSpinBox(parent) {
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

TSpinEdit::TSpinEdit(QWidget* parent, int minimum, int maximum, int value) : TSpinEdit(parent) {
    setRange(minimum, maximum);
    setValue(value);
}

QValidator::State TSpinEdit::validate(QString& text, int& pos) const {
    const QValidator::State state = QSpinBox::validate(text, pos);
    // With a range of 1 to 50 the base class calls 120 Invalid. It still parses as an int, so it
    // comes back as Intermediate and the last digit stays.
    if (state != QValidator::Invalid) return state;
    // A whole number beyond the range waits in the text for its commit.
    const QString number = NumberPart(prefix(), suffix(), text);
    bool ok = false;
    locale().toInt(number, &ok);
    return ok && SignAllowed(number, minimum()) ? QValidator::Intermediate : QValidator::Invalid;
}

void TSpinEdit::fixup(QString& text) const {
    bool ok = false;
    // Parsed in 64 bits and clamped before the cast, so the narrowing to int cannot wrap. Empty or
    // unreadable text leaves ok false and takes the minimum.
    const qlonglong typed = locale().toLongLong(NumberPart(prefix(), suffix(), text), &ok);
    const int value = ok ? int(std::clamp<qlonglong>(typed, minimum(), maximum())) : minimum();
    text = prefix() + textFromValue(value) + suffix();
}

TFloatSpinEdit::TFloatSpinEdit(QWidget* parent) : QDoubleSpinBox(parent) {
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

QValidator::State TFloatSpinEdit::validate(QString& text, int& pos) const {
    const QValidator::State state = QDoubleSpinBox::validate(text, pos);
    if (state != QValidator::Invalid) return state;
    const QString number = NumberPart(prefix(), suffix(), text);
    bool ok = false;
    locale().toDouble(number, &ok);
    if (!ok || !SignAllowed(number, minimum())) return QValidator::Invalid;
    // No more decimals than the field shows.
    const qsizetype point = number.indexOf(locale().decimalPoint());
    // With two decimals, 123.456 has 7 - 3 - 1 = 3 digits after the point and is refused.
    if (point >= 0 && number.size() - point - 1 > decimals()) return QValidator::Invalid;
    return QValidator::Intermediate;
}

void TFloatSpinEdit::fixup(QString& text) const {
    bool ok = false;
    const double typed = locale().toDouble(NumberPart(prefix(), suffix(), text), &ok);
    // std::clamp would hand NaN back unchanged, so a number that is not finite takes the minimum.
    const double value =
        ok && std::isfinite(typed) ? std::clamp(typed, minimum(), maximum()) : minimum();
    text = prefix() + textFromValue(value) + suffix();
}
