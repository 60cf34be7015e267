#pragma once
// A one-line edit that holds a number and checks every typed character:
// whole numbers or decimals, an optional range, an optional blank value.
// A refused character is undone by putting back the last valid value.
#include <QLineEdit>
#include <cstdint>

enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
enum TRangeOverAction : uint8_t { keepOldValue, changeRangeValue };

class TNumEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TNumEdit(QWidget* parent = nullptr);

    // ---- properties
    bool IntegerOnly() const { return integerOnly_; }
    bool AllowBlank() const { return allowBlank_; }
    bool CheckRange() const { return checkRange_; }
    int Decimals() const { return decimals_; }
    int MaxLen() const { return maxLen_; }
    double BlankValue() const { return blankValue_; }
    double Min() const { return min_; }
    double Max() const { return max_; }
    TAlignment Alignment() const { return alignment_; }
    TRangeOverAction RangeOverAction() const { return rangeOverAction_; }
    double LastValidValue() const { return lastValid_; }
    // True while the handlers of an Enter run when that Enter had to put a
    // value beyond the range to its limit, so the text changed under the
    // user's eyes.
    bool EnterCorrected() const { return enterCorrected_; }

    // Setters store only: text and value stay until the next edit.
    void SetIntegerOnly(bool on) { integerOnly_ = on; }
    void SetAllowBlank(bool on) { allowBlank_ = on; }
    void SetCheckRange(bool on) { checkRange_ = on; }
    void SetDecimals(int n) { decimals_ = n; }
    void SetBlankValue(double v) { blankValue_ = v; }
    void SetMin(double v) { min_ = v; }
    void SetMax(double v) { max_ = v; }
    void SetRangeOverAction(TRangeOverAction a) { rangeOverAction_ = a; }
    // Off: a typed value above Max stays as typed (text and value) until
    // Enter or leaving the edit puts it to the limit; on (the default) it
    // becomes Max at once.
    void SetLimitWhileTyping(bool on) { limitWhileTyping_ = on; }
    bool LimitWhileTyping() const { return limitWhileTyping_; }
    // On: every value is shown with all its Decimals places ("0.2670"),
    // not in the shortest form ("0.267").
    void SetFixedDecimals(bool on) { fixedDecimals_ = on; }
    bool FixedDecimals() const { return fixedDecimals_; }
    // 15 at most.
    void SetMaxLength(int n);
    void SetAlignment(TAlignment alignment);

    // Rounds to Decimals places (halves to even) and shows the value.
    void SetValue(double value);
    double GetValue() const { return value_; }
    // The value truncated toward zero.
    int64_t GetIntValue() const;

signals:
    void OnChange();
    void OnExit();
    void OnKeyDown(int& key, Qt::KeyboardModifiers shift);
    void OnKeyUp(int& key, Qt::KeyboardModifiers shift);
    // Setting the character to 0 drops it.
    void OnKeyPress(QChar& key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void KeyPress(QChar& key);
    void KeyDown(int& key, Qt::KeyboardModifiers shift);
    bool DigitOverflows(QChar typed);
    void Change();
    void EditChange();
    void Exit();
    void Refuse();
    void RangeOnLeave();
    void SetTextOf(double value);
    QString TextOf(double value) const;
    // The character a key event types, or null for keys that type none.
    static QChar TypedCharacter(const QKeyEvent* event);

    bool keyAccepted_ = false;
    bool integerOnly_ = true;
    bool allowBlank_ = true;
    bool checkRange_ = false;
    int decimals_ = 0;
    int maxLen_ = 15;
    double blankValue_ = 0.0;
    double lastValid_ = 0.0;
    double value_ = 0.0;
    double min_ = 0.0;
    double max_ = 0.0;
    bool keyTyped_ = false;
    bool enterCorrected_ = false;
    bool limitWhileTyping_ = true;
    bool fixedDecimals_ = false;
    int caretAtKey_ = 0;
    TAlignment alignment_ = taRightJustify;
    TRangeOverAction rangeOverAction_ = keepOldValue;
};
