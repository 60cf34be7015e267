// Every window of the program, opened as the user opens it on a laptop's
// 1366 x 768 screen (and on a full HD one), in English and in Korean: each lies wholly on the
// screen, no caption is empty or the name of a class, the English windows
// show no Korean, and every text of the Korean language file shows in some
// window of the Korean program.
#include "ProgramWindows.h"
#include "Configuration.h"
#include "FramePlugIns.h"
#include "FrameTools.h"
#include "FullView.h"
#include "IniFile.h"
#include "Main.h"
#include "MainMenu.h"
#include "Palette.h"
#include "TestEnvironment.h"
#include "WeaveLink.h"
#include "YarnDesign_F.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

void Flush() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A text as the user reads it: the accelerator marks gone, line breaks as
// spaces, runs of blanks as one.
QString AsShown(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text.simplified();
}

bool HasHangul(const QString& text) {
    static const QRegularExpression hangul(QStringLiteral("[\\x{1100}-\\x{11FF}\\x{3130}-"
                                                          "\\x{318F}\\x{AC00}-\\x{D7AF}]"));
    return hangul.match(text).hasMatch();
}

void AddActionTexts(const QList<QAction*>& actions, QStringList& texts) {
    for (QAction* action : actions) {
        texts << action->text() << action->toolTip();
        if (QMenu* menu = action->menu()) AddActionTexts(menu->actions(), texts);
    }
}

// Every text a window shows or can show: its title, its controls' captions,
// items, headers, hints and menus.
QStringList CaptionsOf(QWidget* window) {
    QStringList texts{window->windowTitle()};
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        texts << w->toolTip() << w->statusTip();
        if (auto* label = qobject_cast<QLabel*>(w)) texts << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w)) texts << button->text();
        if (auto* box = qobject_cast<QGroupBox*>(w)) texts << box->title();
        if (auto* edit = qobject_cast<QLineEdit*>(w)) texts << edit->placeholderText();
        if (auto* tabs = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i);
        if (auto* combo = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        if (auto* list = qobject_cast<QListWidget*>(w))
            for (int i = 0; i < list->count(); ++i)
                texts << list->item(i)->text();
        if (auto* table = qobject_cast<QTableWidget*>(w)) {
            for (int c = 0; c < table->columnCount(); ++c)
                if (table->horizontalHeaderItem(c)) texts << table->horizontalHeaderItem(c)->text();
            for (int r = 0; r < table->rowCount(); ++r) {
                if (table->verticalHeaderItem(r)) texts << table->verticalHeaderItem(r)->text();
                for (int c = 0; c < table->columnCount(); ++c)
                    if (table->item(r, c)) texts << table->item(r, c)->text();
            }
        }
        if (auto* tree = qobject_cast<QTreeWidget*>(w))
            for (int c = 0; c < tree->columnCount(); ++c)
                texts << tree->headerItem()->text(c);
        AddActionTexts(w->actions(), texts);
        if (auto* bar = qobject_cast<QMenuBar*>(w)) AddActionTexts(bar->actions(), texts);
    }
    QStringList shown;
    for (const QString& t : texts)
        if (!AsShown(t).isEmpty()) shown << AsShown(t);
    return shown;
}

// The one-line captions of a window's controls shown now that their
// controls cut: a label or a check box narrower than its text, a button
// narrower than its caption.
QStringList CutTexts(QWidget* window) {
    QStringList cut;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->width() <= 0) continue;
        QString text;
        int needed = 0;
        if (auto* table = qobject_cast<QTableWidget*>(w)) {
            const QHeaderView* header = table->horizontalHeader();
            if (!header->isVisibleTo(window)) continue;
            for (int c = 0; c < table->columnCount(); ++c) {
                const QTableWidgetItem* item = table->horizontalHeaderItem(c);
                if (!item || item->text().isEmpty() || header->isSectionHidden(c)) continue;
                const int textWidth = header->fontMetrics().horizontalAdvance(item->text());
                if (textWidth + 4 > header->sectionSize(c))
                    cut << QString("column \"%1\" (%2 of %3 pixels)")
                               .arg(item->text())
                               .arg(header->sectionSize(c))
                               .arg(textWidth + 4);
            }
            continue;
        }
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->wordWrap() || label->text().isEmpty() ||
                label->textFormat() == Qt::RichText || label->text().contains(QLatin1Char('\n')))
                continue;
            text = label->text();
            needed = label->sizeHint().width();
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (button->text().isEmpty() || qobject_cast<QToolButton*>(w)) continue;
            text = button->text();
            needed = qobject_cast<QPushButton*>(w)
                         ? button->fontMetrics().horizontalAdvance(AsShown(text)) + 6
                         : button->sizeHint().width();
        } else {
            continue;
        }
        if (needed > w->width())
            cut << QString("\"%1\" (%2 of %3 pixels)")
                       .arg(AsShown(text))
                       .arg(w->width())
                       .arg(needed);
    }
    return cut;
}

// The texts of one language file, section by section, as shown.
std::map<QString, std::map<int, QString>> LanguageTexts(const QString& file) {
    std::map<QString, std::map<int, QString>> texts;
    const TIniFile ini(file);
    for (const QString& section : ini.ReadSections())
        for (const QString& key : ini.ReadSection(section)) {
            bool number = false;
            const int index = key.toInt(&number);
            const QString text = AsShown(ini.ReadString(section, key, QString()));
            if (number && !text.isEmpty()) texts[section][index] = text;
        }
    return texts;
}

class ProgramWindowsTest : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // The program's own language files, from its tree.
        sandbox_.SetRegistryValue("Directory", "Bin", QUILBA_TREE "/Bin");
        sandbox_.LoadFolders();
        LanguageName = QString::fromLatin1(GetParam());
        FramePlugIns() = TFramePlugIns{};
        TestPrompter().Clear();
        RegisterFrameTools();
        RegisterProgramWindows();
        // The shipped sample, woven, so that every mode opens on it.
        const QString design = sandbox_.Root() + "/Gingham.trl";
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUILBA_TREE "/Samples/Gingham.trl"), design));
        QFile::setPermissions(design, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        SetCommandLineArgument(design);
    }
    void TearDown() override {
        FramePlugIns() = TFramePlugIns{};
        SetCommandLineArgument(QString());
        TestPrompter().Clear();
        Flush();
    }

    bool English() const { return LanguageName == QLatin1String("English"); }

    // Looks at every top-level window shown now.
    void LookAtWindows(const QString& step) {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && !qobject_cast<QMenu*>(window) &&
                !(window->windowType() == Qt::ToolTip))
                LookAt(window, step);
    }

    void LookAt(QWidget* window, const QString& step) {
        const QString where = step + " / " + window->metaObject()->className();
        const QString title = window->windowTitle();
        static const QRegularExpression className(QStringLiteral("^T?[A-Z][A-Za-z0-9]*Form$"));
        if (!(window->windowFlags() & Qt::FramelessWindowHint)) {
            EXPECT_FALSE(AsShown(title).isEmpty()) << where.toStdString() << ": no caption";
            EXPECT_FALSE(className.match(title).hasMatch() ||
                         title == window->metaObject()->className())
                << where.toStdString() << ": the caption is a class name: " << title.toStdString();
        }
        const QRect screen = window->screen()->geometry();
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(screen.contains(frame.topLeft()) && screen.contains(frame.bottomRight()))
            << where.toStdString() << " lies at " << frame.x() << "," << frame.y() << " "
            << frame.width() << " x " << frame.height() << ", off the " << screen.width() << " x "
            << screen.height() << " screen";
        for (const QString& cut : CutTexts(window))
            cut_.insert(where + ": " + cut);
        for (const QString& caption : CaptionsOf(window)) {
            if (English()) {
                EXPECT_FALSE(HasHangul(caption))
                    << where.toStdString() << " shows Korean: " << caption.toStdString();
            }
            shown_.insert(caption);
        }
    }

    // Runs what the user does to open a modal window; each modal window
    // that comes is looked at, with the windows behind it, and closed.
    void OpenModal(const QString& step, const std::function<void()>& open) {
        QTimer visitor;
        std::set<QWidget*> seen;
        QObject::connect(&visitor, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || seen.count(modal)) return;
            seen.insert(modal);
            LookAtWindows(step);
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        });
        visitor.start(20);
        open();
        Flush();
        EXPECT_FALSE(seen.empty()) << step.toStdString() << ": no window came";
    }

    // Clicks a button of the floating main menu, looks, and clicks it again.
    void ThroughMode(const QString& step, QToolButton* TMainMenuForm::*button) {
        ASSERT_NE(MainMenuForm, nullptr);
        QTest::mouseClick(MainMenuForm->*button, Qt::LeftButton);
        Flush();
        LookAtWindows(step);
        QTest::mouseClick(MainMenuForm->*button, Qt::LeftButton);
        Flush();
    }

    TestSandbox sandbox_;
    std::set<QString> shown_;
    std::set<QString> cut_;
};

TEST_P(ProgramWindowsTest, EveryWindowFitsTheScreenAndSpeaksItsLanguage) {
    // The laptop's screen, or a full HD one in the second run.
    const QSize screen = QGuiApplication::primaryScreen()->size();
    ASSERT_TRUE(screen == QSize(1366, 768) || screen == QSize(1920, 1080));
    TMainForm form;
    ASSERT_TRUE(form.Created());
    form.showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    Flush();
    ASSERT_EQ(form.DesignWindows().size(), 1) << "the sample did not open";
    LookAtWindows("start");

    // The menus' dialogs.
    OpenModal("File > New Canvas", [&] { form.FNewCanvasItem->trigger(); });
    OpenModal("File > Enlarge Canvas", [&] { form.FEnlargeCanvasItem->trigger(); });
    OpenModal("File > Environment", [&] { form.FEnvironmentItem->trigger(); });
    OpenModal("File > File Manager", [&] { form.FFileManagerItem->trigger(); });
    OpenModal("File > Printing", [&] { form.FPrintingItem->trigger(); });
    OpenModal("Help > About", [&] { form.HAboutItem->trigger(); });
    OpenModal("error report", [&] { FramePlugIns().ErrorReport(&form); });
    OpenModal("product data A", [&] {
        TProductDataAResult result;
        FramePlugIns().ProductDataDialogA(&form, result);
    });
    OpenModal("product data B", [&] { FramePlugIns().ProductDataDialogB(&form); });
    OpenModal("product data C", [&] { FramePlugIns().ProductDataEditor(&form); });

    // The tool windows and their dialogs.
    auto* fullView = qobject_cast<TFullViewForm*>(form.FullViewForm.data());
    ASSERT_NE(fullView, nullptr);
    OpenModal("full view > grid", [&] { QTest::mouseClick(fullView->sbGrid, Qt::LeftButton); });
    auto* palette = qobject_cast<TPaletteForm*>(form.PaletteForm.data());
    ASSERT_NE(palette, nullptr);
    for (QToolButton* panel : {palette->sbCMYHLS, palette->sbLibrary}) {
        QTest::mouseClick(panel, Qt::LeftButton);
        Flush();
        LookAtWindows("palette panel " + panel->objectName());
        QTest::mouseClick(panel, Qt::LeftButton);
        Flush();
    }
    OpenModal("palette > palette files",
              [&] { QTest::mouseClick(palette->sbFile, Qt::LeftButton); });
    for (QWidget* window :
         {form.ColorChartForm.data(), form.ColorLibraryForm.data(), form.UserColorLibForm.data()}) {
        ASSERT_NE(window, nullptr);
        window->show();
        Flush();
        LookAtWindows(QString("tool window ") + window->metaObject()->className());
        window->hide();
    }

    // The floating main menu's modes and the main window's.
    ThroughMode("yarn arrangement", &TMainMenuForm::sbYarn);
    ThroughMode("weave arrangement", &TMainMenuForm::sbTexture);
    ThroughMode("weaving", &TMainMenuForm::sbWeaving);
    ThroughMode("window tool", &TMainMenuForm::sbWindow);
    ThroughMode("colourways", &TMainMenuForm::sbColor);
    form.YYarnMakerItem->trigger();
    Flush();
    LookAtWindows("yarn maker");
    TYarnDesignForm* yarn = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<TYarnDesignForm*>(w)) yarn = found;
    ASSERT_NE(yarn, nullptr);
    OpenModal("yarn maker > count system",
              [&] { QTest::mouseClick(yarn->sbYarnUnit, Qt::LeftButton); });
    OpenModal("yarn maker > component yarn",
              [&] { QTest::mouseClick(yarn->sbYarn[0], Qt::LeftButton); });
    form.LeaveMode(true);
    Flush();
    form.TextureItem->trigger();
    Flush();
    LookAtWindows("weave designer");
    OpenModal("weave designer > generator",
              [&] { FramePlugIns().WeaveGenerator(&form, [](const TWeaveGeneratorResult&) {}); });
    form.LeaveMode(true);
    Flush();

    QStringList cut(cut_.begin(), cut_.end());
    EXPECT_TRUE(cut.isEmpty()) << cut.size() << " captions are cut:\n"
                               << cut.join('\n').toStdString();

    if (English()) return;
    // Texts that no window holds as a caption: the message boxes' and the
    // questions' texts, the hints a window writes while the user works, and
    // the texts painted on the product data sheet.
    const std::set<QString> messageSections{"Message", "HotKey"};
    const std::map<QString, std::set<int>> elsewhere{
        {"ExceptionReport", {9, 12}},
        {"FileManager", {37, 38, 39}},
        {"PalFileManager", {4, 5, 6, 7, 10, 11}},
        {"ColorChangeForm", {0}},
        {"Main", {61, 74, 75}},
        {"MainImage", {4, 25}},
        {"MainMenu", {9, 10}},
        {"MakeMark", {8}},
        {"Printer", {11}},
        {"ProductDataTypeCForm", {5, 6, 9, 11, 12, 14, 15, 19, 27, 29, 30, 37, 38, 40, 45}},
        {"TextureDesign", {35}},
        {"UserColorData", {6}},
        {"YarnArrange", {13, 15}},
        {"YarnDesign", {23}},
    };
    // Texts of windows and states this sweep does not reach yet: the yarn
    // scanner, the repeat editor, the weave print options, the user colour
    // and PANTONE windows, the consumption table, the colourway title, the
    // file list's column heads, and hints shown while a tool works.
    const std::map<QString, std::set<int>> notReached{
        {"ColorLibrary", {6, 11}}, {"Common", {77, 79}},         {"FileManager", {11}},
        {"Palette", {10}},         {"SimpleWindow", {17}},       {"YarnScan", {6, 7, 8}},
        {"ColorChangeForm", {1}},  {"DTPColorLibrary", {0}},     {"Texture", {7}},
        {"TexturePrint", {0, 2}},  {"UserColorData", {0, 5}},    {"YarnAccount", {0}},
        {"YarnDesign", {19}},      {"YarnRepeat", {0, 3, 4, 5}},
    };
    QStringList unused;
    for (const QString& file : {BinDir + "/Korean.lqa", ModuleBinDir + "/Korean.lqa"})
        for (const auto& [section, texts] : LanguageTexts(file)) {
            if (messageSections.count(section)) continue;
            for (const auto& [index, text] : texts) {
                if (elsewhere.count(section) && elsewhere.at(section).count(index)) continue;
                if (notReached.count(section) && notReached.at(section).count(index)) continue;
                const bool found = std::any_of(shown_.begin(), shown_.end(),
                                               [&](const QString& s) { return s.contains(text); });
                if (!found) unused << QString("%1 %2: %3").arg(section).arg(index).arg(text);
            }
        }
    EXPECT_TRUE(unused.isEmpty()) << unused.size() << " Korean texts show in no window:\n"
                                  << unused.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, ProgramWindowsTest, testing::Values("English", "Korean"));

} // namespace
