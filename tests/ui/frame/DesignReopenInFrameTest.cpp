// A new designer's first check, once through the program's own windows: a
// new canvas, two shipped yarns double-clicked into the yarn arrangement,
// the warp stripes typed and copied to the weft, the editor closed by its
// close box (the bars then show the stripes whole), a library twill read into
// the weave arrangement, the fabric woven, saved through the file manager
// and read back through it. The design that opens is the one that was
// saved: its yarns, rows, weaves and fabric, with no message on the way.
#include "ArrangeDatas.h"
#include "Configuration.h"
#include "DesignBuilder.h"
#include "FileManager_F.h"
#include "FramePlugIns.h"
#include "FrameTestSupport.h"
#include "Main.h"
#include "MainImage.h"
#include "MainMenu.h"
#include "MorvatBitmap.h"
#include "NewCanvas.h"
#include "Plan.h"
#include "ProgramWindows.h"
#include "Random.h"
#include "TPSelectImage.h"
#include "TPWeaveImage.h"
#include "TestEnvironment.h"
#include "Texture.h"
#include "TextureArrange.h"
#include "TextureArrange_F.h"
#include "Texture_F.h"
#include "UserInput.h"
#include "WeaveLibrary.h"
#include "Weaving_F.h"
#include "Yarn.h"
#include "YarnArrange.h"
#include "YarnArrange_F.h"
#include "YarnTable_F.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest/qtestspontaneevent.h>
#include <functional>
#include <gtest/gtest.h>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using testdesign::Pixels;

// Acts in the next modal window of the kind once its own loop runs. A
// window a failed check left open is closed, so that the story never hangs.
template <typename Window> void WhenShown(std::function<void(Window&)> act) {
    QTimer::singleShot(0, [act] {
        auto* window = dynamic_cast<Window*>(QApplication::activeModalWidget());
        if (!window) {
            ADD_FAILURE() << "the window did not come";
            if (QWidget* other = QApplication::activeModalWidget()) other->close();
            return;
        }
        QApplication::setActiveWindow(window);
        act(*window);
        if (window->isVisible()) window->reject();
    });
}

// Opens a menu of the menu bar with the mouse and clicks one of its items.
void ChooseFromMenu(TMainForm& form, QMenu* menu, QAction* item) {
    QMenuBar* bar = form.menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                      bar->actionGeometry(menu->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000));
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(item).center());
    Flush();
}

// A double click as the system delivers it: a click, then the second press
// as a double click and its release.
void DoubleClickAt(QWidget* widget, QPoint at) {
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
}

// The lines across a bar left black, where no stripe was drawn: columns of
// the warp bar, rows of the weft bar.
int BlackLines(const TMorvatBitmap& bar, bool columns) {
    int black = 0;
    for (int a = 0; a < (columns ? bar.Width : bar.Height); ++a) {
        bool all = true;
        for (int b = 0; all && b < (columns ? bar.Height : bar.Width); ++b) {
            const int x = columns ? a : b, y = columns ? b : a;
            all = (reinterpret_cast<const uint16_t*>(bar.ScanLine(y))[x] & 0x7FFF) == 0;
        }
        black += all ? 1 : 0;
    }
    return black;
}

// The close box of a window's frame: the window system asks it to close.
void CloseBox(QWidget* window) {
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    qApp->notify(window, &close);
    Flush();
}

// A click on a button of the floating main menu.
void ClickMainMenu(QToolButton* button) {
    userinput::ShowActive(MainMenuForm);
    userinput::ClickOn(button);
    Flush();
}

// Double-clicks the thumbnail of a yarn file in the yarn browser.
void DoubleClickYarn(const QString& name) {
    ASSERT_NE(YarnTableForm, nullptr);
    ASSERT_TRUE(YarnTableForm->isVisible());
    const std::vector<QString>& files = YarnTableForm->FileNames();
    int index = -1;
    for (size_t i = 0; i < files.size(); ++i)
        if (files[i].compare(name + ".yan", Qt::CaseInsensitive) == 0) index = int(i);
    ASSERT_GE(index, 0) << name.toStdString() << " is not in "
                        << YarnTableForm->Folder().toStdString();
    TYarnThumbGrid* grid = YarnTableForm->YarnTableGrid;
    const int columns = grid->ColumnCount();
    const QPoint cell((index % columns) * 100 + 50, (index / columns) * 100 + 40);
    ASSERT_EQ(grid->CellAt(cell), index);
    userinput::ShowActive(YarnTableForm);
    DoubleClickAt(grid, cell);
    Flush();
}

// Clicks a cell of a grid, types into it and presses Enter; the grids commit
// the cell right after the key.
void TypeIntoCell(QTableWidget* grid, int row, int column, const QString& text) {
    const QModelIndex index = grid->model()->index(row, column);
    grid->scrollTo(index);
    userinput::ClickAt(grid->viewport(), grid->visualRect(index).center());
    userinput::Type(text);
    userinput::Press(Qt::Key_Return);
    QCoreApplication::processEvents();
}

// The typed text goes on in the cell Enter moved to.
void TypeAndEnter(const QString& text) {
    userinput::Type(text);
    userinput::Press(Qt::Key_Return);
    QCoreApplication::processEvents();
}

// Reads a weave of the library browser's Found twills into the editor it
// serves: a click on its group, a double click on its thumbnail.
void ReadLibraryTwill(TTextureForm& browser, const QString& weaveName) {
    userinput::ShowActive(&browser);
    userinput::ClickOn(browser.rzbtnFound);
    const TTextureList* twills =
        browser.Library ? browser.Library->List(tcFound, tsTwill) : nullptr;
    ASSERT_NE(twills, nullptr);
    int group = -1, weave = -1;
    for (size_t g = 0; g < twills->size() && group < 0; ++g)
        for (size_t w = 0; w < (*twills)[g]->Textures.size(); ++w)
            if ((*twills)[g]->Textures[w]->Name == weaveName) {
                group = int(g);
                weave = int(w);
            }
    ASSERT_GE(group, 0) << weaveName.toStdString() << " is not in the library";
    QListWidget* list = browser.TwillListBox;
    ASSERT_LT(group, list->count());
    list->scrollToItem(list->item(group));
    userinput::ClickAt(list->viewport(), list->visualItemRect(list->item(group)).center());
    ASSERT_NE(browser.SelectedItem(), nullptr);
    QTableWidget* grid = browser.TextureGrid;
    const QModelIndex cell =
        grid->model()->index(weave / browser.ColCount(), weave % browser.ColCount());
    ASSERT_TRUE(cell.isValid());
    grid->scrollTo(cell);
    DoubleClickAt(grid->viewport(), grid->visualRect(cell).center());
    Flush();
}

// The view of the file manager that shows the files now.
QAbstractItemView* ShownFileView(TFileManagerForm& manager) {
    return qobject_cast<QAbstractItemView*>(manager.Views->currentWidget());
}

// The entry a file has in the view shown; none when it is not listed.
QModelIndex ListedFile(TFileManagerForm& manager, const QString& name) {
    QAbstractItemView* view = ShownFileView(manager);
    if (!view) return {};
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data().toString() == name) return index;
    }
    return {};
}

void ExpectSameColourway(const TGradeColorTable& saved, const TGradeColorTable& back) {
    ASSERT_EQ(saved.size(), back.size());
    for (size_t c = 0; c < saved.size(); ++c) {
        EXPECT_EQ(saved[c].ColorNumber, back[c].ColorNumber) << "colour " << c;
        for (size_t s = 0; s < saved[c].Shades.size(); ++s) {
            const TColorData &a = saved[c].Shades[s], &b = back[c].Shades[s];
            EXPECT_EQ(std::tuple(a.R(), a.G(), a.B()), std::tuple(b.R(), b.G(), b.B()))
                << "colour " << c << ", shade " << s;
        }
    }
}

// How many pixels of the fabric are nearer to the first colour than to the
// second (by some margin), and how many the other way round.
std::pair<size_t, size_t> NearerToEach(const std::vector<uint16_t>& pixels, const TColorData& first,
                                       const TColorData& second) {
    const auto distance = [](uint16_t p, const TColorData& c) {
        const auto wide = [](int v) { return (v << 3) | (v >> 2); };
        const int r = wide((p >> 10) & 0x1F) - c.R(), g = wide((p >> 5) & 0x1F) - c.G(),
                  b = wide(p & 0x1F) - c.B();
        return r * r + g * g + b * b;
    };
    std::pair<size_t, size_t> counts;
    for (uint16_t p : pixels) {
        const int a = distance(p, first), b = distance(p, second);
        if (a * 4 < b) ++counts.first;
        if (b * 4 < a) ++counts.second;
    }
    return counts;
}

class DesignReopenInFrameTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        // The program's own language files, starting palette, yarns and weave
        // library, from its tree.
        sandbox_.SetRegistryValue("Directory", "Bin", QUILBA_TREE "/Bin");
        sandbox_.SetRegistryValue("Directory", "Color", QUILBA_TREE "/Color");
        sandbox_.SetRegistryValue("Directory", "Yarn", QUILBA_TREE "/Yarn");
        sandbox_.SetRegistryValue("Directory", "Texture", QUILBA_TREE "/Texture");
        sandbox_.LoadFolders();
        LanguageName = QStringLiteral("English");
        ASSERT_TRUE(QFileInfo(YarnDir + "/COTTON/Cotton 20s Navy.yan").isFile());
        ASSERT_TRUE(QDir(TextureDir).exists());
        RegisterProgramWindows();
        folder_ = sandbox_.Root() + "/designs";
        ASSERT_TRUE(QDir().mkpath(folder_));
    }
    void TearDown() override {
        FreeWeaveLibrary();
        FrameTest::TearDown();
    }

    QString folder_;
};

TEST_F(DesignReopenInFrameTest, ACheckOfTwoShippedYarnsSavedAndReadBackIsTheSameDesign) {
    TMainForm form;
    ASSERT_TRUE(form.Created());
    form.ActivationState = 2; // no first design of its own: File > New Canvas makes it
    form.resize(1400, 1000);
    userinput::ShowActive(&form);
    Flush();
    ASSERT_TRUE(form.DesignWindows().isEmpty());

    // File > New Canvas, OK.
    WhenShown<TNewCanvasForm>([](TNewCanvasForm& dialog) { userinput::ClickOn(dialog.BtnOK); });
    ChooseFromMenu(form, form.FileItem, form.FNewCanvasItem);
    ASSERT_EQ(form.DesignWindows().size(), 1);
    TMainImageForm* design = form.DesignWindows()[0];
    EXPECT_TRUE(design->isVisible());
    ASSERT_EQ(CurrentMainImageForm(), design);
    TYarnArrange& yarns = *design->plan->yarnArrange;

    // Y: the two yarns from the browser into the first two slots.
    ClickMainMenu(MainMenuForm->sbYarn);
    ASSERT_NE(YarnArrangeForm, nullptr);
    DoubleClickYarn(QStringLiteral("Cotton 20s Navy"));
    DoubleClickYarn(QStringLiteral("Cotton 30s Red"));
    ASSERT_TRUE(yarns.Slots[0].HasYarn());
    ASSERT_TRUE(yarns.Slots[1].HasYarn());
    EXPECT_TRUE(yarns.Slots[0].Yarn->Name.contains("Cotton 20s Navy"));
    EXPECT_TRUE(yarns.Slots[1].Yarn->Name.contains("Cotton 30s Red"));

    // The warp: 24 ends of each yarn, typed row by row; the weft the same.
    TYarnArrangeForm* editor = YarnArrangeForm;
    userinput::ShowActive(editor);
    const uint8_t navyCode = MakeYarnCode(0, 0), redCode = MakeYarnCode(1, 0);
    TypeIntoCell(editor->ArrayGrid, 1, 1, QString::number(navyCode));
    TypeAndEnter(QStringLiteral("24"));
    TypeIntoCell(editor->ArrayGrid, 2, 1, QString::number(redCode));
    TypeAndEnter(QStringLiteral("24"));
    userinput::ClickOn(editor->sbWeft);
    userinput::ClickOn(editor->sbSameWarp);
    ASSERT_EQ(yarns.RowCount(kWarpSide), 2);
    EXPECT_EQ(yarns.GetRow(0, kWarpSide)->YarnCode, navyCode);
    EXPECT_EQ(yarns.GetRow(1, kWarpSide)->YarnCode, redCode);
    EXPECT_EQ(yarns.GetRow(0, kWarpSide)->ThreadCount, 24);
    EXPECT_EQ(yarns.GetRow(1, kWarpSide)->ThreadCount, 24);
    EXPECT_EQ(yarns.Rows[kWeftSide], yarns.Rows[kWarpSide]);

    // T: the library's 2/2 twill into a slot, one row of it, once.
    // The editor's close box closes the mode, as Y does: the browser goes
    // with it, and both bars show the stripes along their whole length.
    CloseBox(editor);
    ASSERT_EQ(YarnArrangeForm, nullptr);
    EXPECT_EQ(YarnTableForm, nullptr);
    EXPECT_FALSE(MainMenuForm->sbYarn->isChecked());
    EXPECT_EQ(BlackLines(*design->ImageWarp->Bitmap, true), 0);
    EXPECT_EQ(BlackLines(*design->ImageWeft->Bitmap, false), 0);

    ClickMainMenu(MainMenuForm->sbTexture);
    ASSERT_NE(TextureArrangeForm, nullptr);
    TTextureForm* browser = WeaveLibraryForm();
    ASSERT_NE(browser, nullptr);
    ReadLibraryTwill(*browser, QStringLiteral("Twill 2/2"));
    TTextureArrange& weaves = *design->plan->textureArrange;
    ASSERT_EQ(weaves.TextureCount, 1);
    EXPECT_EQ(weaves.Slots[0].TextureName, "Twill 2/2");
    userinput::ShowActive(TextureArrangeForm);
    TypeIntoCell(TextureArrangeForm->ArrayDataGrid, 1, 1, QStringLiteral("1"));
    TypeAndEnter(QStringLiteral("1"));
    ASSERT_EQ(weaves.ArrayRows.size(), 1u);
    EXPECT_EQ(weaves.ArrayRows[0].TextureNo, 1);
    EXPECT_EQ(weaves.ArrayRows[0].Repeats, 1);
    // Its close box too closes the mode, which stores the pattern.
    CloseBox(TextureArrangeForm);
    ASSERT_EQ(TextureArrangeForm, nullptr);
    EXPECT_FALSE(MainMenuForm->sbTexture->isChecked());
    EXPECT_TRUE(weaves.HasArrangement);

    // W > Weaving.
    QbRandom::Reset();
    ClickMainMenu(MainMenuForm->sbWeaving);
    ASSERT_NE(WeavingForm, nullptr);
    userinput::ShowActive(WeavingForm);
    userinput::ClickOn(WeavingForm->btnOK);
    Flush();
    EXPECT_EQ(WeavingForm, nullptr);
    ASSERT_TRUE(design->plan->IsWoven());
    const std::vector<uint16_t> fabric = Pixels(*design->iMainImage->Bitmap);
    // Both yarns show in the check, each in the colour its colourway took:
    // a new slot's colourway takes the next palette entries (2, then 3), not
    // the colour the yarn file was made in.
    const auto [first, second] = NearerToEach(fabric, (*yarns.Slots[0].Colorways[0])[0].Shades[3],
                                              (*yarns.Slots[1].Colorways[0])[0].Shades[3]);
    EXPECT_GT(first, fabric.size() / 10);
    EXPECT_GT(second, fabric.size() / 10);

    // File > File Manager: Save As "RedNavyCheck" in the test's folder, then
    // the saved file read back with a double click.
    const QString folder = folder_;
    WhenShown<TFileManagerForm>([folder](TFileManagerForm& manager) {
        userinput::TypeOver(manager.rzShellCombo, folder);
        userinput::Press(Qt::Key_Return);
        ASSERT_EQ(QFileInfo(manager.SelectedPath()).canonicalFilePath().toStdString(),
                  QFileInfo(folder).canonicalFilePath().toStdString());
        auto* toolbar = manager.findChild<QToolBar*>();
        ASSERT_NE(toolbar, nullptr);
        QWidget* saveAs = toolbar->widgetForAction(manager.rztbSaveAs);
        ASSERT_NE(saveAs, nullptr);
        ASSERT_TRUE(saveAs->isEnabled());
        userinput::ClickOn(saveAs);
        EXPECT_EQ(userinput::Focused(), manager.Input);
        userinput::Type(QStringLiteral("RedNavyCheck"));
        userinput::Press(Qt::Key_Return);
        ASSERT_TRUE(QFileInfo(folder + "/RedNavyCheck.trl").isFile());
        QModelIndex listed;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (listed = ListedFile(manager, "RedNavyCheck.trl")).isValid(); }, 2000));
        QAbstractItemView* view = ShownFileView(manager);
        view->scrollTo(listed);
        DoubleClickAt(view->viewport(), view->visualRect(listed).center());
    });
    ChooseFromMenu(form, form.FileItem, form.FFileManagerItem);
    EXPECT_FALSE(design->Modified());
    EXPECT_EQ(design->designFileName, "RedNavyCheck.trl");
    ASSERT_EQ(form.DesignWindows().size(), 2);
    TMainImageForm* reopened = form.DesignWindows()[1];
    EXPECT_EQ(CurrentMainImageForm(), reopened);
    EXPECT_EQ(reopened->designFileName, "RedNavyCheck.trl");
    for (const auto& shown : TestPrompter().shown())
        ADD_FAILURE() << "a message was shown: " << shown.text.toStdString();

    // The yarn slots, their colourways and the rows are as saved.
    const TYarnArrange& yarnsBack = *reopened->plan->yarnArrange;
    for (size_t s = 0; s < yarns.Slots.size(); ++s) {
        SCOPED_TRACE("yarn slot " + std::to_string(s));
        const TYarnChoice &a = yarns.Slots[s], &b = yarnsBack.Slots[s];
        ASSERT_EQ(a.HasYarn(), b.HasYarn());
        if (!a.HasYarn()) continue;
        EXPECT_EQ(a.Yarn->Name, b.Yarn->Name);
        EXPECT_TRUE(a.Yarn->Pixels == b.Yarn->Pixels);
        EXPECT_EQ(a.DyeColor, b.DyeColor);
        for (size_t c = 0; c < a.Colorways.size(); ++c) {
            ASSERT_EQ(a.Colorways[c].has_value(), b.Colorways[c].has_value()) << "colourway " << c;
            if (a.Colorways[c]) ExpectSameColourway(*a.Colorways[c], *b.Colorways[c]);
        }
    }
    EXPECT_EQ(yarnsBack.Rows[kWarpSide], yarns.Rows[kWarpSide]);
    EXPECT_EQ(yarnsBack.Rows[kWeftSide], yarns.Rows[kWeftSide]);

    // The weave arrangement: the slot, the row and the pattern laid from them.
    const TTextureArrange& weavesBack = *reopened->plan->textureArrange;
    EXPECT_EQ(weavesBack.TextureCount, weaves.TextureCount);
    for (int s : {0, TTextureArrange::kPatternSlot}) {
        SCOPED_TRACE("weave slot " + std::to_string(s));
        const TTextureChoice &a = weaves.Slots[size_t(s)], &b = weavesBack.Slots[size_t(s)];
        EXPECT_EQ(b.GroupName, a.GroupName);
        EXPECT_EQ(b.TextureName, a.TextureName);
        EXPECT_EQ(std::pair(b.Width, b.Height), std::pair(a.Width, a.Height));
        EXPECT_EQ(b.Cells, a.Cells);
    }
    EXPECT_EQ(weavesBack.ArrayRows, weaves.ArrayRows);

    // The canvas shows the same check, and woven again from what was read it
    // is the same fabric.
    ASSERT_TRUE(reopened->plan->IsWoven());
    EXPECT_TRUE(Pixels(*reopened->iMainImage->Bitmap) == fabric);
    QbRandom::Reset();
    ClickMainMenu(MainMenuForm->sbWeaving);
    ASSERT_NE(WeavingForm, nullptr);
    userinput::ShowActive(WeavingForm);
    userinput::ClickOn(WeavingForm->btnOK);
    Flush();
    EXPECT_EQ(WeavingForm, nullptr);
    EXPECT_TRUE(Pixels(*reopened->iMainImage->Bitmap) == fabric);
    EXPECT_TRUE(TestPrompter().shown().empty());
}

} // namespace
