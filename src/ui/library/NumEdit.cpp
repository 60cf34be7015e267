#include "NumEdit.h"

#include "Formats.h"
#include "NumEditRules.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <cmath>

using namespace NumEditRules;

TNumEdit::TNumEdit(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(maxLen_);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::textChanged, this, [this] { Change(); });
}

void TNumEdit::SetMaxLength(int n) {
    maxLen_ = std::min(n, 15);
    setMaxLength(std::max(maxLen_, 0));
}

void TNumEdit::SetAlignment(TAlignment alignment) {
    if (alignment == alignment_) return;
    alignment_ = alignment;
    const Qt::Alignment horizontal = alignment == taRightJustify ? Qt::AlignRight
                                     : alignment == taCenter     ? Qt::AlignHCenter
                                                                 : Qt::AlignLeft;
    setAlignment(horizontal | Qt::AlignVCenter);
}

int64_t TNumEdit::GetIntValue() const {
    const double t = std::trunc(value_);
    if (!(std::fabs(t) < 9.2e18)) return t < 0 ? INT64_MIN : (t > 0 ? INT64_MAX : 0);
    return static_cast<int64_t>(t);
}

QString TNumEdit::TextOf(double value) const {
    if (fixedDecimals_ && decimals_ > 0 && std::isfinite(value))
        return FormatFixed(RoundValue(value, decimals_), decimals_);
    return ValueText(value);
}

void TNumEdit::SetTextOf(double value) {
    setText(TextOf(value));
}

void TNumEdit::SetValue(double value) {
    const double rounded = RoundValue(value, decimals_);
    const QString text = TextOf(rounded);
    if (text.isEmpty() || !std::isfinite(rounded)) return;
    value_ = rounded;
    lastValid_ = rounded;
    setText(text);
}

// ---- keys -------------------------------------------------------------------

QChar TNumEdit::TypedCharacter(const QKeyEvent* event) {
    // Pasting and cutting by keyboard come as their control characters, so
    // that the change they make is undone like any refused character.
    if (event->matches(QKeySequence::Paste)) return QChar(0x16);
    if (event->matches(QKeySequence::Cut)) return QChar(0x18);
    if (event->matches(QKeySequence::Undo)) return QChar(0x1A);
    if (event->matches(QKeySequence::Redo)) return QChar(0x19);
    if (event->key() == Qt::Key_Backspace) return kBackspace;
    const QString text = event->text();
    if (text.isEmpty()) return QChar();
    const QChar c = text.at(0);
    // Enter, Tab, Escape and Delete are keys, not typing.
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t') ||
        c == QChar(0x1B) || c == QChar(0x7F))
        return QChar();
    return c;
}

bool TNumEdit::DigitOverflows(QChar typed) {
    if (!typed.isDigit() || !checkRange_ || !(max_ > min_) || hasSelectedText() ||
        text().size() < maxLength() || std::fabs(max_) >= std::pow(10.0, maxLength()))
        return false;
    // A digit beyond the field's length makes a number beyond its range
    // (the range has fewer digits than the field holds): the value goes to
    // the nearer limit at once, as for any typed value above Max, rather
    // than the digit being dropped.
    const double limit = text().startsWith(QLatin1Char('-')) ? min_ : max_;
    value_ = lastValid_ = limit;
    keyTyped_ = false;
    SetTextOf(limit);
    setCursorPosition(int(text().size()));
    return true;
}

void TNumEdit::keyPressEvent(QKeyEvent* event) {
    // A decimal comma, as many keyboards give it, is the field's point: "1,3"
    // is 1.3, never 13.
    if (!integerOnly_ && event->text() == QLatin1String(",")) {
        QKeyEvent point(event->type(), Qt::Key_Period, event->modifiers(), QStringLiteral("."),
                        event->isAutoRepeat(), ushort(event->count()));
        keyPressEvent(&point);
        event->setAccepted(point.isAccepted());
        return;
    }
    int key = event->key();
    KeyDown(key, event->modifiers());
    if (key == 0) return;
    QChar typed = TypedCharacter(event);
    if (!typed.isNull()) {
        KeyPress(typed);
        if (typed.isNull()) return;
        if (DigitOverflows(typed)) return;
    }
    QLineEdit::keyPressEvent(event);
    // Enter belongs to the field (its OnKeyDown); it never goes on to the
    // window's default button.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) event->accept();
}

void TNumEdit::keyReleaseEvent(QKeyEvent* event) {
    int key = event->key();
    emit OnKeyUp(key, event->modifiers());
    QLineEdit::keyReleaseEvent(event);
}

void TNumEdit::KeyPress(QChar& key) {
    caretAtKey_ = hasSelectedText() ? selectionStart() : cursorPosition();
    keyTyped_ = true;
    QString rest = text();
    if (hasSelectedText()) rest.remove(selectionStart(), selectedText().size());
    keyAccepted_ = KeyAccepted(key, rest, caretAtKey_, integerOnly_);
    emit OnKeyPress(key);
}

void TNumEdit::KeyDown(int& key, Qt::KeyboardModifiers shift) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        const QString typed = text();
        enterCorrected_ = false;
        if (checkRange_ && max_ > min_) {
            if (value_ >= max_) {
                value_ = lastValid_ = max_;
                SetTextOf(max_);
            } else if (value_ <= min_) {
                value_ = lastValid_ = min_;
                SetTextOf(min_);
            }
            enterCorrected_ = text() != typed;
        } else {
            SetTextOf(value_);
        }
        setCursorPosition(int(text().size()));
    }
    emit OnKeyDown(key, shift);
}

// ---- changes ----------------------------------------------------------------

void TNumEdit::Refuse() {
    value_ = lastValid_;
    SetTextOf(value_);
}

void TNumEdit::Change() {
    if (keyTyped_ && !keyAccepted_) {
        SetTextOf(lastValid_);
        const int length = int(text().size());
        setCursorPosition(caretAtKey_ > length ? length : caretAtKey_);
    } else if (!text().isEmpty()) {
        lastValid_ = value_;
        EditChange();
    } else {
        value_ = lastValid_ = blankValue_;
        if (!allowBlank_) {
            SetTextOf(blankValue_);
            setCursorPosition(int(text().size()));
        }
    }
    keyTyped_ = false;
    emit OnChange();
}

void TNumEdit::EditChange() {
    const QString current = text();
    const auto rangeStep = [this] {
        if (!checkRange_ || !(max_ > min_)) return;
        if (value_ > max_) {
            if (!limitWhileTyping_) return;
            value_ = max_;
            SetTextOf(max_);
        } else if (value_ < min_) {
            // The text stays as typed, so that more digits can follow.
            value_ = min_;
        }
    };
    if (integerOnly_) {
        int v = 0;
        if (ReadWhole(current, v)) {
            if (double(v) == value_) return;
            value_ = v;
            rangeStep();
            lastValid_ = value_;
        } else {
            Refuse();
            setCursorPosition(int(text().size()));
        }
        return;
    }
    double v = 0.0;
    if (ReadNumber(current, v)) {
        if (!AllowData(current, integerOnly_, decimals_)) {
            Refuse();
            setCursorPosition(int(text().size()));
            return;
        }
        if (v == value_) {
            if (cursorPosition() == 0) setCursorPosition(caretAtKey_);
            return;
        }
        value_ = v;
        rangeStep();
        lastValid_ = value_;
        return;
    }
    if (!current.startsWith(QLatin1Char('-'))) {
        Refuse();
        setCursorPosition(int(current.size()));
    } else if (current == QLatin1String("-")) {
        value_ = lastValid_ = 0.0;
    }
}

// ---- leaving ----------------------------------------------------------------

void TNumEdit::RangeOnLeave() {
    if (!checkRange_ || !(max_ > min_)) return;
    if (value_ >= max_) {
        value_ = lastValid_ = max_;
        SetTextOf(max_);
    } else if (value_ <= min_) {
        value_ = lastValid_ = min_;
        SetTextOf(min_);
    }
}

void TNumEdit::Exit() {
    RangeOnLeave();
    emit OnExit();
}

void TNumEdit::focusOutEvent(QFocusEvent* event) {
    // A context menu borrows the focus without the user leaving the edit.
    if (event->reason() != Qt::PopupFocusReason) Exit();
    // Qt's own focus-loss handling still ends the caret and the selection;
    // it fires no exit event of ours.
    QLineEdit::focusOutEvent(event);
}

void TNumEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // An edit entered by the keyboard or by a handler that moves on (Enter
    // in the field before) has its text marked, so that typing replaces it,
    // as Tab already does; a click places the caret.
    if (event->reason() == Qt::OtherFocusReason) selectAll();
}
