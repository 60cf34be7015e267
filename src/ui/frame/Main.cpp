#include "Main.h"

#include "Configuration.h"
#include "ErrorLog.h"
#include "StringTable.h"
#include "SystemFacts.h"

#include <QMdiArea>

TMainForm* MainForm = nullptr;

namespace {
SystemFacts g_systemFacts;
}

QString ApplicationTitle() { return QStringLiteral("Quilba Design CAD System - Trelin (Professional)"); }

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainForm"));
    MainForm = this;
    FormCreate();
}

TMainForm::~TMainForm() {
    if (MainForm == this) MainForm = nullptr;
    SetErrorLogSystemSource(nullptr);
}

void TMainForm::FormCreate() {
    setWindowTitle(ApplicationTitle());
    mdiArea_ = new QMdiArea(this);
    mdiArea_->setObjectName(QStringLiteral("MdiArea"));
    setCentralWidget(mdiArea_);
    SetErrorLogSystemSource(&g_systemFacts);
    // The process-wide tables; their results are not checked.
    MessageTable().LoadFromFile(BinDir, LanguageName, QStringLiteral("Message"));
    CommonTable().LoadFromFile(BinDir, LanguageName, QStringLiteral("Common"));
    resize(1280, 860);
}
