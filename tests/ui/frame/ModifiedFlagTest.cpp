// The one rule of the modified flag, held by every editor and dialog that
// changes what a design file keeps. A sample is opened in the main window
// wired as the program wires it; one real edit is made with the mouse and
// the keys; then the design and its tab show the change, closing asks (and
// Cancel keeps the window and the file's bytes), Yes saves, and the file
// opened again holds the change. A dialog cancelled, or an editor opened and
// closed untouched, leaves the design unmodified and the file's bytes alone.
#include "Configuration.h"
#include "DIB256Palette.h"
#include "EnlargeCanvas.h"
#include "FramePlugIns.h"
#include "FrameTestSupport.h"
#include "FullView.h"
#include "Main.h"
#include "MainImage.h"
#include "MainMenu.h"
#include "NewProductData.h"
#include "NumEdit.h"
#include "OldProductData.h"
#include "PColorGrid.h"
#include "Palette.h"
#include "Palettes.h"
#include "Plan.h"
#include "PlanProductData.h"
#include "ProductDataSheet.h"
#include "ProductData_TypeC.h"
#include "Productdatactype.h"
#include "TextureArrange.h"
#include "TextureArrange_F.h"
#include "ToolModes.h"
#include "Weaving_F.h"
#include "YarnArrange.h"
#include "YarnArrangeMode.h"
#include "YarnArrange_F.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSessionManager>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

namespace {

QWidget* Focused() {
    return QApplication::focusWidget();
}

void Click(QWidget* widget, QPoint at) {
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
}

void ClickMiddle(QWidget* widget) {
    Click(widget, widget->rect().center());
}

// A cell of a grid pressed and released as the user clicks it.
void ClickCell(QTableWidget* grid, int row, int column) {
    Click(grid->viewport(), grid->visualRect(grid->model()->index(row, column)).center());
}

// Types into the focused control.
void Type(const QString& text) {
    ASSERT_NE(Focused(), nullptr);
    QTest::keyClicks(Focused(), text);
}

// Types over the text of the focused field: all of it selected first.
void TypeOver(const QString& text) {
    ASSERT_NE(Focused(), nullptr);
    QTest::keyClick(Focused(), Qt::Key_A, Qt::ControlModifier);
    Type(text);
}

void PressEnter() {
    ASSERT_NE(Focused(), nullptr);
    QTest::keyClick(Focused(), Qt::Key_Return);
    QCoreApplication::processEvents(); // the grids commit queued
}

// Acts in the next modal window of the kind once its own loop runs. A
// window a failed check left open is closed, so that no case hangs.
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

// Clicks the floating main menu's mode button: the first click opens the
// mode, the second leaves it.
void ClickMode(QToolButton* TMainMenuForm::*button) {
    ASSERT_NE(MainMenuForm, nullptr);
    ClickMiddle(MainMenuForm->*button);
    Flush();
}

// Opens a tool mode, types a value into a cell of its grid, confirms it
// with Enter and leaves the mode again.
void TypeIntoModeGrid(QToolButton* TMainMenuForm::*mode, QTableWidget* (*grid)(), int row,
                      int column, const QString& text) {
    ClickMode(mode);
    QTableWidget* table = grid();
    ASSERT_NE(table, nullptr);
    QApplication::setActiveWindow(table->window());
    ClickCell(table, row, column);
    TypeOver(text);
    PressEnter();
    ClickMode(mode);
}

using Edit = std::function<void(TMainForm&, TMainImageForm&)>;

// The reed width typed into product data dialog A, closed by a button.
Edit ReedWidthIn(QPushButton* TProductDataForm::*close) {
    return [close](TMainForm& form, TMainImageForm&) {
        WhenShown<TProductDataForm>([close](TProductDataForm& a) {
            ClickMiddle(a.edWidth);
            TypeOver("61");
            PressEnter();
            ClickMiddle(a.*close);
        });
        TProductDataAResult result;
        FramePlugIns().ProductDataDialogA(&form, result);
    };
}

// A memo line typed into product data dialog B, closed by a button.
Edit MemoIn(QPushButton* TNewProductDataForm::*close) {
    return [close](TMainForm& form, TMainImageForm&) {
        WhenShown<TNewProductDataForm>([close](TNewProductDataForm& b) {
            Click(b.Memo1->viewport(), QPoint(4, 4));
            Type("LOT 7");
            ClickMiddle(b.*close);
        });
        FramePlugIns().ProductDataDialogB(&form);
    };
}

// The canvas made 16 dots wider in File > Enlarge Canvas, closed by a button.
Edit WiderCanvasIn(QPushButton* TEnlargeCanvasForm::*close) {
    return [close](TMainForm& form, TMainImageForm& design) {
        const int32_t width = design.canvasInfo.Width + 16;
        WhenShown<TEnlargeCanvasForm>([close, width](TEnlargeCanvasForm& e) {
            ClickMiddle(e.rgUnit->button(2)); // dots
            ClickMiddle(e.edNSWidth);
            TypeOver(QString::number(width));
            ClickMiddle(e.*close);
        });
        form.FEnlargeCanvasItem->trigger();
    };
}

struct Change {
    const char* name;
    // The user's edit, the tool mode left again afterwards.
    Edit edit;
    // Whether a design holds the edit.
    std::function<bool(const TMainImageForm&)> held;
    // The same edit given up: cancelled, or an editor closed untouched.
    Edit givenUp;
};

// The ways a design window is closed, one after the other through the cases.
enum class CloseRoad { FileClose, WindowClose, TabClose, FileExit, Logout };

class ModifiedFlagTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        // The program's own texts and wiring.
        for (const char* folder : {"/Bin", "/Bin/Trelin"}) {
            const QString target = folder == QLatin1String("/Bin") ? BinDir : ModuleBinDir;
            QDir().mkpath(target);
            QFile::copy(QStringLiteral(QUILBA_TREE) + folder + "/English.lqa",
                        JoinPath(target, "English.lqa"));
        }
        LanguageName = "English";
        MessageTable().LoadFromFile(BinDir, "English", "Message");
        CommonTable().LoadFromFile(BinDir, "English", "Common");
        RegisterFullView();
        RegisterPalette();
        RegisterWeavingToolModes();
        RegisterYarnArrange();
        RegisterTextureArrange();
        RegisterEnlargeCanvas();
        RegisterProductData();
        folder_ = sandbox_.Root() + "/designs";
        QDir().mkpath(folder_);
        TMainImageForm sample;
        ASSERT_EQ(sample.InitFormFile(QStringLiteral(QUILBA_TREE "/Samples"), "Gingham.trl"), 0u);
        sampleWidth_ = sample.canvasInfo.Width;
    }

    // A fresh copy of the sample, so that every case starts from its bytes.
    QByteArray CopySample() {
        const QString path = JoinPath(folder_, "design.trl");
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(QStringLiteral(QUILBA_TREE "/Samples/Gingham.trl"), path));
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return ReadTestFile(path);
    }
    QByteArray FileBytes() const { return ReadTestFile(JoinPath(folder_, "design.trl")); }

    // Closes the design by a road; true when it went.
    bool CloseBy(CloseRoad road, TMainForm& form, TMainImageForm* design) {
        switch (road) {
        case CloseRoad::FileClose:
            form.FCloseItem->trigger();
            break;
        case CloseRoad::WindowClose:
            design->close();
            break;
        case CloseRoad::TabClose:
            form.rztabctrlCanvasClose(form.TabIndexOf(design));
            break;
        case CloseRoad::FileExit:
            form.close();
            break;
        case CloseRoad::Logout: // the session manager lets the program ask
            form.SessionAllowsInteraction = [](QSessionManager&) { return true; };
            form.CancelSessionEnd = [](QSessionManager&) {};
            RequestSaveAtLogout();
            break;
        }
        Flush();
        return form.DesignWindows().isEmpty();
    }

    std::vector<Change> Changes() {
        return {
            {"yarn arrangement: a thread count",
             [](TMainForm&, TMainImageForm&) {
                 TypeIntoModeGrid(
                     &TMainMenuForm::sbYarn,
                     [] { return YarnArrangeForm ? YarnArrangeForm->ArrayGrid : nullptr; }, 1, 4,
                     "37");
             },
             [](const TMainImageForm& d) {
                 return d.plan->yarnArrange->Rows[0][0].ThreadCount == 37;
             },
             [](TMainForm&, TMainImageForm&) {
                 // Opened and closed untouched.
                 ClickMode(&TMainMenuForm::sbYarn);
                 ClickMode(&TMainMenuForm::sbYarn);
             }},
            {"yarn arrangement: the seersucker column",
             [](TMainForm&, TMainImageForm&) {
                 ClickMode(&TMainMenuForm::sbYarn);
                 ASSERT_NE(YarnArrangeForm, nullptr);
                 ClickMiddle(YarnArrangeForm->rzchkbxSucker);
                 ClickCell(YarnArrangeForm->ArrayGrid, 1, 7);
                 ClickMode(&TMainMenuForm::sbYarn);
             },
             [](const TMainImageForm& d) {
                 return d.plan->yarnArrange->Rows[0][0].SuckerStripe != 0;
             },
             {}},
            {"yarn arrangement: a new colourway",
             [this](TMainForm&, TMainImageForm& design) {
                 const TYarnArrange& arrange = *design.plan->yarnArrange;
                 for (int s = 0; s < 8 && colourway_ < 0; ++s)
                     for (int c = 0; c < 8 && colourway_ < 0 && arrange.Slots[size_t(s)].HasYarn();
                          ++c)
                         if (!arrange.Slots[size_t(s)].Colorways[size_t(c)]) {
                             colourwaySlot_ = s;
                             colourway_ = c;
                         }
                 ASSERT_GE(colourway_, 0);
                 ClickMode(&TMainMenuForm::sbYarn);
                 ASSERT_NE(YarnArrangeForm, nullptr);
                 ClickMiddle(YarnArrangeForm->ColorGrid[size_t(8 * colourwaySlot_ + colourway_)]);
                 ClickMode(&TMainMenuForm::sbYarn);
             },
             [this](const TMainImageForm& d) {
                 return colourway_ >= 0 && d.plan->yarnArrange->Slots[size_t(colourwaySlot_)]
                                               .Colorways[size_t(colourway_)]
                                               .has_value();
             },
             {}},
            {"weave arrangement: the repeats of a row",
             [](TMainForm&, TMainImageForm&) {
                 TypeIntoModeGrid(
                     &TMainMenuForm::sbTexture,
                     [] {
                         return TextureArrangeForm ? TextureArrangeForm->ArrayDataGrid : nullptr;
                     },
                     1, 2, "3");
             },
             [](const TMainImageForm& d) {
                 const auto& rows = d.plan->textureArrange->ArrayRows;
                 return !rows.empty() && rows[0].Repeats == 3;
             },
             [](TMainForm&, TMainImageForm&) {
                 ClickMode(&TMainMenuForm::sbTexture);
                 ClickMode(&TMainMenuForm::sbTexture);
             }},
            {"weaving dialog: the woven effect",
             [](TMainForm&, TMainImageForm&) {
                 ClickMode(&TMainMenuForm::sbWeaving);
                 ASSERT_NE(WeavingForm, nullptr);
                 ClickMiddle(WeavingForm->rgWovenEffectItems->button(1));
                 ClickMiddle(WeavingForm->btnOK);
                 Flush();
                 ClickMode(&TMainMenuForm::sbWeaving);
             },
             [](const TMainImageForm& d) { return d.plan->option.wovenEffect == 1; },
             {}},
            {"palette: a colour's green",
             [this](TMainForm& form, TMainImageForm& design) {
                 auto* palette = qobject_cast<TPaletteForm*>(form.PaletteForm.data());
                 ASSERT_NE(palette, nullptr);
                 paletteEntry_ = palette->DIB256Palette->GetChoiceIndex();
                 greenTyped_ =
                     design.palette->GetColorData(uint8_t(paletteEntry_))->G() == 200 ? 201 : 200;
                 QApplication::setActiveWindow(palette);
                 // The editor opens on its first page, cyan, magenta and yellow.
                 ClickMiddle(palette->sbCMYHLS);
                 ClickMiddle(palette->rzSpinEditB);
                 TypeOver(QString::number(255 - greenTyped_));
                 PressEnter();
             },
             [this](const TMainImageForm& d) {
                 return d.palette->GetColorData(uint8_t(paletteEntry_))->G() == greenTyped_;
             },
             {}},
            {"product data A: the reed width", ReedWidthIn(&TProductDataForm::btOK),
             // 61 typed in the window's unit, kept in inches
             [](const TMainImageForm& d) {
                 return d.plan->productTexts[6] == (d.displayUnit == uCm ? "24.0157" : "61");
             },
             ReedWidthIn(&TProductDataForm::btCancel)},
            {"product data B: a memo", MemoIn(&TNewProductDataForm::btOK),
             [](const TMainImageForm& d) { return d.plan->productMemo1 == QStringList{"LOT 7"}; },
             MemoIn(&TNewProductDataForm::btCancel)},
            {"product data sheet C: the buyer",
             [](TMainForm& form, TMainImageForm&) {
                 WhenShown<TProductDataTypeCForm>([](TProductDataTypeCForm& c) {
                     ClickMiddle(c.edBuyer);
                     TypeOver("BUYER CO");
                     c.close();
                 });
                 FramePlugIns().ProductDataEditor(&form);
             },
             [](const TMainImageForm& d) {
                 const TProductDataCtype* sheet = PlanSheet(*d.plan);
                 return sheet && sheet->HeaderTexts[3] == "BUYER CO";
             },
             [](TMainForm& form, TMainImageForm&) {
                 WhenShown<TProductDataTypeCForm>([](TProductDataTypeCForm& c) { c.close(); });
                 FramePlugIns().ProductDataEditor(&form);
             }},
            {"enlarge canvas: the width", WiderCanvasIn(&TEnlargeCanvasForm::OKBtn),
             [this](const TMainImageForm& d) { return d.canvasInfo.Width == sampleWidth_ + 16; },
             WiderCanvasIn(&TEnlargeCanvasForm::CancelBtn)},
        };
    }

    QString folder_;
    // What a case remembers of the design it edits, for the checks after.
    int paletteEntry_ = 0, greenTyped_ = -1, colourwaySlot_ = -1, colourway_ = -1;
    int32_t sampleWidth_ = 0;
};

TEST_F(ModifiedFlagTest, EveryEditMarksTheDesignAndClosingAsksBeforeItIsLost) {
    const CloseRoad roads[] = {CloseRoad::FileClose, CloseRoad::WindowClose, CloseRoad::TabClose,
                               CloseRoad::FileExit, CloseRoad::Logout};
    int caseNumber = 0;
    for (const Change& change : Changes()) {
        const CloseRoad road = roads[caseNumber++ % std::size(roads)];
        SCOPED_TRACE(std::string(change.name) + ", closed by road " + std::to_string(int(road)));
        const QByteArray original = CopySample();
        {
            TMainForm form;
            ASSERT_TRUE(form.Created());
            form.ActivationState = 2; // no first design of its own
            form.show();
            form.OpenFile(folder_, "design.trl");
            Flush();
            ASSERT_EQ(form.DesignWindows().size(), 1);
            TMainImageForm* design = form.DesignWindows()[0];
            ASSERT_FALSE(design->Modified());
            ASSERT_FALSE(change.held(*design)) << "the sample holds the edit already";
            TestPrompter().Clear();

            change.edit(form, *design);
            Flush();
            EXPECT_TRUE(design->Modified());
            EXPECT_TRUE(form.rztabctrlCanvas->TabModified(form.TabIndexOf(design)));
            EXPECT_TRUE(change.held(*design));

            // Closing asks; Cancel keeps the window and the file as it was.
            TestPrompter().Clear();
            TestPrompter().Answer(mrCancel);
            EXPECT_FALSE(CloseBy(road, form, design));
            ASSERT_FALSE(TestPrompter().shown().empty());
            EXPECT_TRUE(TestPrompter().shown()[0].text.contains("design.trl"));
            EXPECT_EQ(FileBytes(), original);
            ASSERT_EQ(form.DesignWindows().size(), 1);

            // Yes saves.
            TestPrompter().Clear();
            TestPrompter().Answer(mrYes);
            EXPECT_TRUE(CloseBy(road, form, design));
            EXPECT_NE(FileBytes(), original);
        }
        Flush();
        TMainImageForm reopened;
        ASSERT_EQ(reopened.InitFormFile(folder_, "design.trl"), 0u);
        EXPECT_TRUE(change.held(reopened));
    }
}

// Given up, an edit leaves nothing to ask about: the design closes without
// a question and the file keeps its bytes.
TEST_F(ModifiedFlagTest, AnEditGivenUpLeavesTheDesignAndTheFileAlone) {
    for (const Change& change : Changes()) {
        if (!change.givenUp) continue;
        SCOPED_TRACE(change.name);
        const QByteArray original = CopySample();
        TMainForm form;
        ASSERT_TRUE(form.Created());
        form.ActivationState = 2;
        form.show();
        form.OpenFile(folder_, "design.trl");
        Flush();
        ASSERT_EQ(form.DesignWindows().size(), 1);
        TMainImageForm* design = form.DesignWindows()[0];
        change.givenUp(form, *design);
        Flush();
        EXPECT_FALSE(design->Modified());
        EXPECT_FALSE(change.held(*design));
        TestPrompter().Clear();
        EXPECT_TRUE(CloseBy(CloseRoad::FileClose, form, design));
        EXPECT_TRUE(TestPrompter().shown().empty());
        EXPECT_EQ(FileBytes(), original);
    }
}

// The save dialog of a design never saved, opened by the close question's
// Yes, starts in the folder designs were last opened from, not in the
// folder the program was started from; the name typed there saves the
// design into that folder.
TEST_F(ModifiedFlagTest, TheCloseQuestionsSaveDialogStartsWhereTheDesignsAre) {
    CopySample();
    ASSERT_NE(QDir(folder_), QDir::current());
    TMainForm form;
    ASSERT_TRUE(form.Created());
    form.show();
    form.FormActivate(); // the program's first design, never saved
    ASSERT_EQ(form.DesignWindows().size(), 1);
    TMainImageForm* fresh = form.DesignWindows()[0];
    form.OpenFile(folder_, "design.trl");
    Flush();
    ASSERT_EQ(form.DesignWindows().size(), 2);
    TestPrompter().Clear();
    form.FCloseItem->trigger(); // the sample, unchanged
    Flush();
    ASSERT_EQ(form.DesignWindows(), QList<TMainImageForm*>{fresh});
    ASSERT_TRUE(TestPrompter().shown().empty());

    // One colour of the new design changed in the palette's editor.
    ASSERT_NE(PaletteForm, nullptr);
    ASSERT_EQ(PaletteForm->DIB256Palette->GetPalette(), fresh->palette.get());
    PaletteForm->show();
    QApplication::setActiveWindow(PaletteForm);
    ClickMiddle(PaletteForm->sbCMYHLS);
    ClickMiddle(PaletteForm->rzSpinEditA);
    ASSERT_EQ(Focused(), PaletteForm->rzSpinEditA);
    TypeOver("0");
    QTest::keyClick(Focused(), Qt::Key_Tab);
    ClickMiddle(PaletteForm->sbCMYHLS);
    ASSERT_TRUE(fresh->Modified());

    QString startedIn;
    bool typed = false;
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || typed) return;
        if (!dialog->isAncestorOf(Focused())) {
            QApplication::setActiveWindow(dialog);
            return;
        }
        typed = true;
        startedIn = dialog->directory().absolutePath();
        QMetaObject::invokeMethod(
            dialog,
            [] {
                QTest::keyClicks(Focused(), "fresh");
                QTest::keyClick(Focused(), Qt::Key_Return);
            },
            Qt::QueuedConnection);
    });
    user.start();
    TestPrompter().Answer(mrYes);
    form.FCloseItem->trigger();
    user.stop();
    Flush();
    EXPECT_TRUE(typed) << "no save dialog came";
    EXPECT_EQ(startedIn, QDir(folder_).absolutePath());
    EXPECT_TRUE(form.DesignWindows().isEmpty());
    TMainImageForm reopened;
    EXPECT_EQ(reopened.InitFormFile(folder_, "fresh.trl"), 0u);
}

} // namespace
