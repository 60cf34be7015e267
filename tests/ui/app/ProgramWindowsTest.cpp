// Every window of the program, opened as the user opens it on a laptop's
// 1366 x 768 screen (and on a full HD one), in English and in Korean: each lies wholly on the
// screen, no caption is empty or the name of a class, the English windows
// show no Korean, and every text of the Korean language file shows in some
// window of the Korean program.
#include "ProgramWindowsSetUp.h"
#include "ProgramWindows.h"
#include "Configuration.h"
#include "DTPColorLibrary_F.h"
#include "FramePlugIns.h"
#include "FrameTools.h"
#include "FullView.h"
#include "IniFile.h"
#include "Main.h"
#include "MainMenu.h"
#include "Palette.h"
#include "SaneTestScanner.h"
#include "TestEnvironment.h"
#include "TextureDesign_F.h"
#include "UserColorData_F.h"
#include "UserColorLib_F.h"
#include "UserInput.h"
#include "WeaveLink.h"
#include "YarnAccount_F.h"
#include "YarnArrange_F.h"
#include "YarnDesign_F.h"
#include "YarnScan_F.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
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

// A text's lines as drawn: the accelerator marks gone.
QStringList DrawnLines(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text.split(QLatin1Char('\n'));
}

// A text as the user reads it: the accelerator marks gone, line breaks as
// spaces, runs of blanks as one.
QString AsShown(const QString& text) {
    return DrawnLines(text).join(QLatin1Char(' ')).simplified();
}

bool HasHangul(const QString& text) {
    static const QRegularExpression hangul(QStringLiteral("[\\x{1100}-\\x{11FF}\\x{3130}-"
                                                          "\\x{318F}\\x{AC00}-\\x{D7AF}]"));
    return hangul.match(text).hasMatch();
}

// A caption in English words alone: two Latin letters in a row and no
// Korean. File names and folders are the user's own, not captions.
bool PlainEnglish(const QString& text) {
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2}"));
    static const QRegularExpression path(QStringLiteral("[/\\\\]|\\.[A-Za-z]{3}$"));
    return !HasHangul(text) && word.match(text).hasMatch() && !path.match(text).hasMatch();
}

void AddActionTexts(const QList<QAction*>& actions, QStringList& texts) {
    for (QAction* action : actions) {
        texts << action->text() << action->toolTip();
        if (QMenu* menu = action->menu()) AddActionTexts(menu->actions(), texts);
    }
}

// Every text a control shows or can show: its captions, items, headers,
// hints and menus.
QStringList TextsOf(QWidget* w) {
    QStringList texts{w->toolTip(), w->statusTip()};
    if (w->isWindow()) texts << w->windowTitle();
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
        for (int r = 0; r < table->rowCount(); ++r) {
            if (table->verticalHeaderItem(r)) texts << table->verticalHeaderItem(r)->text();
            for (int c = 0; c < table->columnCount(); ++c)
                if (table->item(r, c)) texts << table->item(r, c)->text();
        }
    }
    QHeaderView* heads = nullptr;
    if (auto* tree = qobject_cast<QTreeView*>(w)) heads = tree->header();
    if (auto* table = qobject_cast<QTableView*>(w)) heads = table->horizontalHeader();
    if (heads && !heads->isHidden() && heads->model())
        for (int c = 0; c < heads->count(); ++c)
            if (!heads->isSectionHidden(c))
                texts << heads->model()->headerData(c, Qt::Horizontal).toString();
    AddActionTexts(w->actions(), texts);
    if (auto* bar = qobject_cast<QMenuBar*>(w)) AddActionTexts(bar->actions(), texts);
    QStringList shown;
    for (const QString& t : texts)
        if (!AsShown(t).isEmpty()) shown << AsShown(t);
    return shown;
}

// The controls of a window itself, without the windows it owns.
QList<QWidget*> ControlsOf(QWidget* window) {
    QList<QWidget*> controls{window};
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->window() == window || qobject_cast<QMenu*>(w->window())) controls << w;
    return controls;
}

// The form a control belongs to: the nearest of its parents that is one of
// the program's forms, else its window.
QString FormOf(QWidget* w) {
    static const QRegularExpression form(QStringLiteral("^T[A-Za-z0-9]*Form$"));
    for (QWidget* p = w; p; p = p->parentWidget()) {
        const QString name = p->metaObject()->className();
        if (form.match(name).hasMatch()) return name;
        if (p->isWindow() && !qobject_cast<QMenu*>(p))
            return p->objectName().isEmpty() ? name : p->objectName();
    }
    return QString();
}

int WidestLine(const QFontMetrics& metrics, const QString& text) {
    int widest = 0;
    for (const QString& line : DrawnLines(text))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// The room a check box's or a radio button's mark and its gap take.
int MarkRoom(QAbstractButton* button) {
    QStyle* style = button->style();
    if (qobject_cast<QRadioButton*>(button))
        return style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button) +
               style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button);
    if (qobject_cast<QCheckBox*>(button))
        return style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button) +
               style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
    return 0;
}

QString TextOf(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    return QString();
}

bool ShowsText(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w))
        return !label->text().isEmpty() && label->textFormat() != Qt::RichText;
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        auto* tool = qobject_cast<QToolButton*>(w);
        return !button->text().isEmpty() &&
               !(tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly &&
                 !tool->icon().isNull());
    }
    return false;
}

// Where a control's text lies in its parent: a label's where its alignment
// puts it, a button's over its whole face.
QRect TextPlace(QWidget* w) {
    auto* label = qobject_cast<QLabel*>(w);
    if (!label || label->wordWrap()) return w->geometry();
    const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                      -label->margin(), -label->margin());
    const QFontMetrics metrics = label->fontMetrics();
    const QSize text(WidestLine(metrics, label->text()),
                     int(DrawnLines(label->text()).size()) * metrics.height());
    return QStyle::alignedRect(label->layoutDirection(), label->alignment(), text, room)
        .intersected(room)
        .translated(label->pos());
}

// The captions of a window's controls shown now that their controls cut:
// a label, a button, a check box or a group box narrower than its widest
// line, a column narrower than its head, and texts that lie over another
// control beside them.
QStringList CutTexts(QWidget* window) {
    QStringList cut;
    const QList<QWidget*> widgets = ControlsOf(window);
    for (QWidget* w : widgets) {
        if (!w->isVisibleTo(window) || w->width() <= 0) continue;
        QString text;
        int needed = 0, room = w->width();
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
            if (!ShowsText(w) || label->wordWrap()) continue;
            text = label->text();
            needed = WidestLine(label->fontMetrics(), text);
            room = label->contentsRect().width() - 2 * label->margin();
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (!ShowsText(w)) continue;
            text = button->text();
            // A push button's face keeps a few pixels of its frame.
            needed = WidestLine(button->fontMetrics(), text) + MarkRoom(button) +
                     (qobject_cast<QPushButton*>(w) ? 6 : 2);
            if (!button->icon().isNull()) needed += button->iconSize().width() + 4;
        } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
            if (box->title().isEmpty()) continue;
            text = box->title();
            // The title sits inside the frame, a few pixels in from each side.
            needed =
                WidestLine(box->fontMetrics(), text) + 12 +
                (box->isCheckable() ? box->style()->pixelMetric(QStyle::PM_IndicatorWidth) : 0);
        } else {
            continue;
        }
        if (needed > room)
            cut << QString("\"%1\" (%2 of %3 pixels)").arg(AsShown(text)).arg(room).arg(needed);
        // Nor lower than its lines, beyond a pixel or two of the font's leading.
        const int tall = int(DrawnLines(text).size()) * w->fontMetrics().height();
        if (!qobject_cast<QGroupBox*>(w) && tall > w->contentsRect().height() + 2)
            cut << QString("\"%1\" (%2 of %3 pixels high)")
                       .arg(AsShown(text))
                       .arg(w->contentsRect().height())
                       .arg(tall);
    }
    // Texts over their neighbours: two captions, or a caption and a field.
    const auto field = [](QWidget* w) {
        return qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
               qobject_cast<QComboBox*>(w);
    };
    for (QWidget* parent : widgets) {
        QList<QWidget*> shown;
        for (QObject* child : parent->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (w && !w->isWindow() && w->isVisibleTo(window) && (ShowsText(w) || field(w)))
                shown << w;
        }
        for (int i = 0; i < shown.size(); ++i)
            for (int j = i + 1; j < shown.size(); ++j) {
                QWidget *a = shown[i], *b = shown[j];
                if (!ShowsText(a) && !ShowsText(b)) continue;
                const QRect both = TextPlace(a).intersected(TextPlace(b));
                if (both.width() > 1 && both.height() > 1)
                    cut << QString("\"%1\" and \"%2\" overlap")
                               .arg(ShowsText(a) ? AsShown(TextOf(a))
                                                 : a->metaObject()->className())
                               .arg(ShowsText(b) ? AsShown(TextOf(b))
                                                 : b->metaObject()->className());
            }
    }
    return cut;
}

// What a window hides of what it was sized to show: a dialog's push button
// not wholly inside the dialog, or inside a scroll area (the buttons never
// scroll away); on a full HD screen, a scroll bar of the windows sized to
// their controls (the yarn maker's controls, the sheet editor's tables, the
// yarn scanner's empty picture).
QStringList HiddenParts(QWidget* window) {
    QStringList hidden;
    if (qobject_cast<QDialog*>(window))
        for (QPushButton* button : window->findChildren<QPushButton*>()) {
            if (!button->isVisibleTo(window) || button->window() != window) continue;
            const QRect place(button->mapTo(window, QPoint(0, 0)), button->size());
            bool scrolled = false;
            for (QWidget* p = button->parentWidget(); p && p != window; p = p->parentWidget())
                scrolled = scrolled || qobject_cast<QAbstractScrollArea*>(p);
            if (!window->rect().contains(place) || scrolled)
                hidden
                    << QString("the button \"%1\" is cut or scrolls").arg(AsShown(button->text()));
        }
    if (window->screen()->size() != QSize(1920, 1080)) return hidden;
    for (QScrollBar* bar : window->findChildren<QScrollBar*>()) {
        if (bar->window() != window || !bar->isVisibleTo(window)) continue;
        const QWidget* area = bar->parentWidget() ? bar->parentWidget()->parentWidget() : nullptr;
        const QString name = area ? area->objectName() : QString();
        if (name == "Scroller" || name == "Tables" || window->objectName() == "YarnScanForm")
            hidden << QString("a scroll bar shows in %1")
                          .arg(name.isEmpty() ? window->objectName() : name);
    }
    return hidden;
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

// The English texts of the language files that the Korean files say in
// Korean: shown in the Korean program, they were left in English.
std::set<QString> EnglishOnlyTexts() {
    std::set<QString> english, korean;
    for (const QString& folder : {BinDir, ModuleBinDir}) {
        const auto englishTexts = LanguageTexts(folder + "/English.lqa");
        const auto koreanTexts = LanguageTexts(folder + "/Korean.lqa");
        for (const auto& [section, texts] : koreanTexts)
            for (const auto& [index, text] : texts) {
                korean.insert(text);
                if (!englishTexts.count(section) || !englishTexts.at(section).count(index))
                    continue;
                const QString& said = englishTexts.at(section).at(index);
                if (said != text &&
                    said.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2}"))))
                    english.insert(said);
            }
    }
    for (const QString& text : korean)
        english.erase(text);
    return english;
}

// English texts the Korean program shows, by form, each one a word the
// program says alike in every language.
const std::multimap<QString, std::set<QString>> kEnglishKept{
    // The unit words, as the grid catalog, the paper size lists and the
    // length labels write them.
    {"QDialog", {"Cm", "Dot", "Inch"}},
    {"TGridForm", {"Cm", "Dot", "Inch"}},
    {"TNewCanvasForm", {"Cm", "Dot", "Inch"}},
    {"TYarnDesignForm", {"Cm"}},
    {"TYarnScanForm", {"Dot"}},
    // The colour books' names, beside "PANTONE® Color", "QB Standard" and
    // "QB Textile".
    {"TPaletteForm", {"Printer Color", "User Color"}},
    {"UserColorDataForm", {"Printer Color"}},
    // The density/length page of a Normal yarn.
    {"TBaseYarnDesignForm", {"None"}},
    // The properties box of a file keeps its captions.
    {"TFileManagerForm", {"OK"}},
    // The row tables' number head and repeat modes, as the yarn
    // arrangement shows them.
    {"TProductDataForm", {"No", "Normal"}},
    {"TYarnArrangeForm", {"No."}},
    // The Advanced panel's tools keep their captions.
    {"TTextureArrangeForm", {"New Canvas", "ADVANCED MENU", "TEXTURE ARRAY"}},
    // The program's and the product's names, the paper names, and the
    // resolution's unit.
    {"QDialog", {"Cm", "Dot", "Inch", "DPI", "Legal", "Letter", "Tabloid", "Trelin Design"}},
    {"TMainForm", {"Quilba Design CAD System - Trelin (Professional)"}},
    {"TNewCanvasForm", {"Cm", "Dot", "Inch", "(50 - 1000 DPI)"}},
    {"TEnlargeCanvasForm", {"cm"}},
    {"TNewProductDataForm", {"<<Unit:Inch>>"}},
    // The colour models, the print positions (left, middle, right by top,
    // middle, bottom) and the yarn's twist units.
    {"TPaletteForm",
     {"Printer Color", "User Color", "CMY", "HLS", "RGB", "PANTONE® Color", "QB Standard",
      "QB Textile"}},
    {"TPrintForm", {"LB", "LM", "LT", "MB", "MM", "MT", "RB", "RM", "RT"}},
    {"TBaseYarnDesignForm", {"None", "CMY", "HLS", "TPI", "Vor"}},
    {"TYarnDesignForm", {"Cm", "TPI", "Vor"}},
    // The colour books' names, as the book lists and titles write them.
    {"TColorLibraryForm", {"QB Standard Color", "QB Textile Color"}},
    {"UserColorDataForm",
     {"Printer Color", "CMY", "HLS", "PANTONE® Color", "PT 1000 Color", "PT Textile Color",
      "QB Standard Color", "QB Textile Color"}},
    // The properties box of a file keeps its captions, and the file kinds
    // are named as the files are.
    {"TFileManagerForm",
     {"OK", "Location :", "File Size :", "Create Date :", "Change Date :", "Last Used :",
      "DY File (*.dy)", "Quilba Trelin File (*.trl)", "Quilba Trelin File - V10.0 (*.trl)",
      "Quilba Trelin File - V7.01 (*.trv)"}},
    // Texts the program writes as they stand in every language: the ply
    // rows ("2) None"), the book colour's "No Change" and "Normal Color",
    // and the file list's count of patterns.
    {"TYarnDesignForm", {"2) None", "3) None", "4) None"}},
    {"UserColorDataForm", {"No Change", "Normal Color"}},
    {"TFileManagerForm", {"0 Patterns"}},
    // The scanners' own names, as the scanner driver gives them.
    {"QInputDialog",
     {"Noname frontend-tester virtual device (test:0)",
      "Noname frontend-tester virtual device (test:1)"}},
};

bool EnglishKept(const QString& form, const QString& caption) {
    const auto [first, last] = kEnglishKept.equal_range(form);
    return std::any_of(first, last, [&](const auto& kept) { return kept.second.count(caption); });
}

// English captions made of a kept word and numbers: the design window's
// zoom, the paper sizes in their units, the disk's spaces in megabytes,
// and the about box's program name with its version.
bool KeptPattern(const QString& caption) {
    static const QRegularExpression kept(QStringLiteral(
        "^(Zoom : \\d+|(A[0-4]|Letter|Legal|Tabloid) Size \\(.*\\)|Current Free Spaces : \\d+ M "
        "Bytes, Total Disk Spaces : \\d+ M Bytes|Quilba Design CAD System [0-9.]+)$"));
    return kept.match(caption).hasMatch();
}

class ProgramWindowsTest : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        SetUpProgramWindows(sandbox_, QString::fromLatin1(GetParam()));
        // The shipped sample, woven, so that every mode opens on it.
        const QString design = sandbox_.Root() + "/Gingham.trl";
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUILBA_TREE "/Samples/Gingham.trl"), design));
        QFile::setPermissions(design, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        SetCommandLineArgument(design);
        if (!English()) englishOnly_ = EnglishOnlyTexts();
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
        // A window of the main window's that the window system treats as a
        // window of its own goes behind the main window as soon as that is
        // clicked or a dialog of it comes up, and the designer loses it.
        if (!qobject_cast<TMainForm*>(window) && window->parentWidget()) {
            EXPECT_NE(window->windowType(), Qt::Window)
                << where.toStdString() << " is a window of its own, not kept above its owner";
        }
        // A window that stays on top covers the dialogs the program opens
        // over it, and other programs' windows; only a box waiting for an
        // answer, and the splash, may.
        if (!qobject_cast<QMessageBox*>(window) && window->windowType() != Qt::SplashScreen) {
            EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
                << where.toStdString() << " stays on top of every window";
        }
        const QRect screen = window->screen()->geometry();
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(screen.contains(frame.topLeft()) && screen.contains(frame.bottomRight()))
            << where.toStdString() << " lies at " << frame.x() << "," << frame.y() << " "
            << frame.width() << " x " << frame.height() << ", off the " << screen.width() << " x "
            << screen.height() << " screen";
        for (const QString& cut : CutTexts(window))
            cut_.insert(where + ": " + cut);
        for (const QString& hidden : HiddenParts(window))
            cut_.insert(where + ": " + hidden);
        for (QWidget* w : ControlsOf(window))
            for (const QString& caption : TextsOf(w)) {
                if (English()) {
                    EXPECT_FALSE(HasHangul(caption))
                        << where.toStdString() << " shows Korean: " << caption.toStdString();
                } else if (englishOnly_.count(caption) || PlainEnglish(AsShown(caption))) {
                    const QString form = FormOf(w);
                    if (!EnglishKept(form, caption) && !KeptPattern(AsShown(caption)))
                        english_.insert(form + ": " + caption);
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
    std::set<QString> englishOnly_;
    std::set<QString> english_;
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
    // The library panel's PANTONE book shown in its window; then the user
    // colour book, and a right click on its first free cell opens the
    // dialog of a new user colour.
    QTest::mouseClick(palette->sbLibrary, Qt::LeftButton);
    Flush();
    ASSERT_EQ(palette->rzcomboboxLibrary->currentIndex(), 0);
    QTest::mouseClick(palette->sbDisplayLibrary, Qt::LeftButton);
    Flush();
    ASSERT_TRUE(DTPColorLibraryForm && DTPColorLibraryForm->isVisible())
        << "no PANTONE window came";
    LookAtWindows("palette > PANTONE book");
    // The other books one after another, chosen with the keyboard in the
    // book list, the palette window active again after each book's window came.
    for (int book = 1; book <= 4; ++book) {
        userinput::ShowActive(palette);
        palette->rzcomboboxLibrary->setFocus();
        userinput::Press(Qt::Key_Down);
        Flush();
        ASSERT_EQ(palette->rzcomboboxLibrary->currentIndex(), book);
        LookAtWindows(QString("palette > book %1").arg(book));
    }
    ASSERT_NE(UserColorLibForm, nullptr);
    ASSERT_TRUE(UserColorLibForm->isVisible()) << "no user colour window came";
    QTableWidget* chips = UserColorLibForm->StringGrid;
    QTest::mouseClick(chips->viewport(), Qt::RightButton, Qt::NoModifier,
                      chips->visualRect(chips->model()->index(0, 0)).center());
    Flush();
    TUserColorDataForm* dialog = UserColorLibForm->UserColorDialog;
    ASSERT_TRUE(dialog->isVisible()) << "no user colour dialog came";
    LookAtWindows("palette > user colour book > new colour");
    userinput::ClickOn(dialog->stHlsCmy);
    Flush();
    LookAtWindows("palette > user colour book > new colour > CMY");
    // A printer guide colour, found by its code.
    userinput::ShowActive(dialog);
    dialog->cbColorBook->setFocus();
    userinput::Press(Qt::Key_Down);
    userinput::ClickOn(dialog->EditSearch);
    userinput::Press(Qt::Key_Home);
    userinput::Type("050312");
    ASSERT_EQ(dialog->EditSearch->text(), "05-03:12");
    Flush();
    LookAtWindows("palette > user colour book > new colour > printer guide code");
    dialog->hide();
    QTest::mouseClick(palette->sbDisplayLibrary, Qt::LeftButton);
    QTest::mouseClick(palette->sbLibrary, Qt::LeftButton);
    Flush();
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
    // The yarn arrangement's consumption table, from its check box.
    QTest::mouseClick(MainMenuForm->sbYarn, Qt::LeftButton);
    Flush();
    ASSERT_NE(YarnArrangeForm, nullptr);
    QTest::mouseClick(YarnArrangeForm->rzchkbxAccount, Qt::LeftButton);
    Flush();
    ASSERT_TRUE(YarnAccountForm && YarnAccountForm->isVisible()) << "no consumption table came";
    LookAtWindows("yarn arrangement > consumption");
    QTest::mouseClick(YarnArrangeForm->rzchkbxAccount, Qt::LeftButton);
    QTest::mouseClick(MainMenuForm->sbYarn, Qt::LeftButton);
    Flush();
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
    // A yarn made, a repeat range picked on the band under it and taken
    // back: the undo button offers to redo, and the repeat editor opens.
    QTest::mouseClick(yarn->MakeButton, Qt::LeftButton);
    Flush();
    for (const int x : {10, 42})
        QTest::mouseClick(yarn->RepeatImage, Qt::LeftButton, Qt::NoModifier,
                          QPoint(x, yarn->RepeatImage->height() / 2));
    ASSERT_TRUE(yarn->sbRepeat->isEnabled()) << "no repeat range was picked";
    QTest::mouseClick(yarn->sbUndo, Qt::LeftButton);
    Flush();
    LookAtWindows("yarn maker > undo");
    OpenModal("yarn maker > repeat editor",
              [&] { QTest::mouseClick(yarn->sbRepeat, Qt::LeftButton); });
    form.LeaveMode(true);
    Flush();
    // The scanner, with SANE's test scanner as the only one.
    {
        const QString sane = sandbox_.Root() + "/sane";
        QDir().mkpath(sane);
        const QByteArray previous = sanetest::UseTestScanner(sane);
        form.YYarnScanItem->trigger();
        Flush();
        LookAtWindows("yarn scanner");
        TYarnScanForm* scanner = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<TYarnScanForm*>(w)) scanner = found;
        ASSERT_NE(scanner, nullptr);
        OpenModal("yarn scanner > setup",
                  [&] { QTest::mouseClick(scanner->sbSetup, Qt::LeftButton); });
        form.LeaveMode(true);
        Flush();
        qputenv("SANE_CONFIG_DIR", previous);
    }
    form.TextureItem->trigger();
    Flush();
    LookAtWindows("weave designer");
    OpenModal("weave designer > generator",
              [&] { FramePlugIns().WeaveGenerator(&form, [](const TWeaveGeneratorResult&) {}); });
    ASSERT_NE(TextureDesignForm, nullptr);
    OpenModal("weave designer > print",
              [&] { QTest::mouseClick(TextureDesignForm->sbPrint, Qt::LeftButton); });
    form.LeaveMode(true);
    Flush();

    QStringList cut(cut_.begin(), cut_.end());
    EXPECT_TRUE(cut.isEmpty()) << cut.size() << " captions are cut:\n"
                               << cut.join('\n').toStdString();

    if (English()) return;
    QStringList english(english_.begin(), english_.end());
    EXPECT_TRUE(english.isEmpty())
        << english.size() << " texts are English in the Korean program:\n"
        << english.join('\n').toStdString();
    // Texts that no window holds as a caption: the message boxes' and the
    // questions' texts, the hints a window writes while the user works, and
    // the texts painted on the product data sheet, and what a window says
    // only in a state of its own (the report's files waiting for a later
    // mail, the file list's tip on an unreadable file).
    const std::set<QString> messageSections{"Message", "HotKey"};
    const std::map<QString, std::set<int>> elsewhere{
        {"ExceptionReport", {9, 12, 13}},
        {"FileManager", {37, 38, 39, 40}},
        {"Grid", {8}},
        {"PalFileManager", {4, 5, 6, 7, 10, 11}},
        {"ColorChangeForm", {0}},
        {"Common", {77}},
        {"Main", {61, 74, 75}},
        {"MainImage", {4, 25}},
        {"MainMenu", {9, 10}},
        {"MakeMark", {8, 21}},
        {"Printer", {11}},
        {"ProductDataTypeCForm", {5, 6, 9, 11, 12, 14, 15, 19, 27, 29, 30, 37, 38, 40, 45}},
        {"TextureDesign", {35}},
        {"UserColorData", {6}},
        {"YarnArrange", {13, 15}},
        {"YarnDesign", {23}},
    };
    // Texts of windows and states this sweep does not reach yet: the
    // colourway title, the file list's column heads, and hints shown while
    // a tool works.
    // Texts no state of this sweep shows: the colour table's share head is
    // painted into its grid, no window names a new weave yet, the colourway
    // window does not open on the sample's colours, the window tool's title
    // shows nowhere (it is a bar on the design window), and the weave
    // library shows its special weaves only when asked, and the weave
    // generator lists the twill kinds only once Twill is chosen; nor does it
    // open the after-processing table, a book colour's info, the calculator
    // or the one repeat window before it has woven.
    const std::map<QString, std::set<int>> notReached{
        {"ColorLibrary", {11}},   {"Common", {79, 97, 100, 101, 102}},
        {"ColorChangeForm", {1}}, {"SimpleWindow", {17}},
        {"Texture", {7}},         {"MakeMark", {20}},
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

// The toolkit's own dialogs, which the program opens for colours, files and
// questions, speak the program's language too: in the Korean program none
// of their captions and buttons is the toolkit's English.
TEST_P(ProgramWindowsTest, TheToolkitsOwnDialogsSpeakTheProgramsLanguage) {
    TMainForm form;
    ASSERT_TRUE(form.Created());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    Flush();

    QColorDialog colours(&form);
    colours.setOption(QColorDialog::DontUseNativeDialog);
    QFileDialog files(&form);
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptSave);
    QMessageBox question(QMessageBox::Question, QStringLiteral("Trelin"), QStringLiteral("?"),
                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, &form);
    const std::set<QString> toolkitEnglish = {"Select Color",
                                              "&Basic colors",
                                              "&Custom colors",
                                              "&Add to Custom Colors",
                                              "OK",
                                              "Cancel",
                                              "&Yes",
                                              "&No",
                                              "&Save",
                                              "Save As",
                                              "Look in:",
                                              "File &name:",
                                              "Files of type:",
                                              "&Pick Screen Color"};
    for (QWidget* dialog : std::initializer_list<QWidget*>{&colours, &files, &question}) {
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        QStringList texts{dialog->windowTitle()};
        for (auto* button : dialog->findChildren<QAbstractButton*>())
            texts << button->text();
        for (auto* label : dialog->findChildren<QLabel*>())
            texts << label->text();
        const auto english = std::count_if(texts.begin(), texts.end(), [&](const QString& t) {
            return toolkitEnglish.count(t) > 0;
        });
        if (English())
            EXPECT_GT(english, 0) << dialog->metaObject()->className();
        else
            EXPECT_EQ(english, 0) << dialog->metaObject()->className() << ": "
                                  << texts.join(" | ").toStdString();
        dialog->hide();
    }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, ProgramWindowsTest, testing::Values("English", "Korean"));

} // namespace
