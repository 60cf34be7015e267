#pragma once
// The program's spin fields. Every number typed stays in the text, also one
// beyond the range, so that no digit is dropped on the way to a larger
// number; when the field commits it (Enter, leaving the field, the arrows)
// a value beyond the range goes to the nearer limit and an emptied field
// takes its lower limit.
#include <QDoubleSpinBox>
#include <QSpinBox>

class TSpinEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit TSpinEdit(QWidget* parent = nullptr);
    // A range and a value in one call, as the forms give them.
    TSpinEdit(QWidget* parent, int minimum, int maximum, int value);

    QValidator::State validate(QString& text, int& pos) const override;
    void fixup(QString& text) const override;
};

class TFloatSpinEdit : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit TFloatSpinEdit(QWidget* parent = nullptr);

    QValidator::State validate(QString& text, int& pos) const override;
    void fixup(QString& text) const override;
};
