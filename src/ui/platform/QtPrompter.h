/*
 * Declares the Prompter whose message boxes and text question are Qt dialogs, each call waiting
 * until the user has answered.
 */
#pragma once
// The prompter that shows real dialogs.
#include "Prompter.h"

class QWidget;

class QtPrompter : public Prompter {
public:
    int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                   const QString& caption) override;
    int MessageBox(const QString& text, const QString& caption, uint32_t flags) override;
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
};
