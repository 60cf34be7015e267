#pragma once
// What the design window tests share: the frame as a design window sees
// it, and a small woven design built in code.
#include "CanvasInfo.h"
#include "Configuration.h"
#include "DesignBuilder.h"
#include "DesignHost.h"
#include "MainImage.h"
#include "MorvatBitmap.h"
#include "Palettes.h"
#include "Plan.h"
#include "StringTable.h"
#include "TPWeaveImage.h"
#include "TestEnvironment.h"
#include "Yarn.h"
#include "YarnArrange.h"

#include <QApplication>
#include <QMdiArea>
#include <QStringList>
#include <QTableWidget>
#include <QTest>
#include <QWindow>
#include <deque>
#include <gtest/gtest.h>
#include <vector>

namespace designtest {

// Records what the window tells the frame and answers the save dialog from
// a script (an empty path cancels). Without an area the windows stand
// alone, the current one counting as the active one.
class FakeHost : public TDesignHost {
public:
    struct Tab {
        TMainImageForm* window;
        QString caption;
        bool modified;
    };
    QMdiArea* area = nullptr;
    std::vector<Tab> tabs;
    int renames = 0;
    int toolModeCloses = 0;
    int toolMode = 0;
    bool copyEnabled = false;
    bool autoSaveJpg = false;
    QSize room;
    std::deque<QString> savePaths;
    QStringList status = QStringList(6, QString());

    QMdiArea* DesignArea() override { return area; }
    void AddCanvasTab(TMainImageForm* w, const QString& c) override {
        tabs.push_back({w, c, false});
    }
    void RenameCanvasTab(TMainImageForm* w, const QString& c, bool m) override {
        ++renames;
        for (Tab& t : tabs)
            if (t.window == w) t = {w, c, m};
    }
    void DeleteCanvasTab(TMainImageForm* w) override {
        std::erase_if(tabs, [w](const Tab& t) { return t.window == w; });
    }
    void CloseToolMode() override {
        ++toolModeCloses;
        toolMode = 0;
    }
    int ToolMode() const override { return toolMode; }
    void SetToolMode(int mode) override { toolMode = mode; }
    void SetCopyEnabled(bool enabled) override { copyEnabled = enabled; }
    bool RunSaveDialog(const QString&, QString& path) override {
        if (savePaths.empty()) return false;
        path = savePaths.front();
        savePaths.pop_front();
        return !path.isEmpty();
    }
    bool AutoSaveJpgChoice() const override { return autoSaveJpg; }
    void SetStatusText(int panel, const QString& text) override { status[panel] = text; }
    QSize DesignRoom() const override { return room; }
    const Tab* TabOf(const TMainImageForm* w) const {
        for (const Tab& t : tabs)
            if (t.window == w) return &t;
        return nullptr;
    }
};

using testdesign::Colour;
using testdesign::Pixels;
using testdesign::Row;

// An undyed yarn of one colour, `width` long and `height` across.
inline std::unique_ptr<TYarnData> MakeYarn(int width, int height, const TColorData& colour) {
    return testdesign::MakeYarn(width, height, height, height, {colour});
}

// The yarn of a slot, its own colours as colourway 0 whose grade colour
// takes its number from paletteIndex.
inline void SetSlot(TPlan& plan, int slot, std::unique_ptr<TYarnData> yarn, int paletteIndex) {
    testdesign::SetSlot(plan, slot, std::move(yarn));
    (*plan.yarnArrange->Slots[size_t(slot)].Colorways[0])[0].ColorNumber = paletteIndex;
    ++plan.yarnArrange->YarnCount;
}

// A twill of red warp (palette entry 3) and blue weft (entry 4) in the
// window's plan, ready to be woven; the front and back differ.
inline void MakeTwillDesign(TMainImageForm& window) {
    TPlan& plan = *window.plan;
    window.palette->SetNormal(3, 255, 0, 0);
    window.palette->SetNormal(4, 0, 0, 255);
    SetSlot(plan, 0, MakeYarn(8, 4, Colour(255, 0, 0)), 3);
    SetSlot(plan, 1, MakeYarn(8, 4, Colour(0, 0, 255)), 4);
    plan.yarnArrange->Rows[0] = {Row(MakeYarnCode(0, 0), 3, 40)};
    plan.yarnArrange->Rows[1] = {Row(MakeYarnCode(1, 0), 3, 40)};
    testdesign::SetPattern(plan, 3, 3, {1, 1, 0, 0, 1, 1, 1, 0, 1});
    testdesign::MarkReady(plan);
}

// Writes the language texts a test needs into the program tree below
// `install` ("Bin/English.lqa" and, when given, "Bin/Trelin/English.lqa")
// and loads the Message and Common tables from them.
inline void LoadEnglishTexts(const QString& install, const char* binTexts,
                             const char* moduleTexts = nullptr) {
    WriteTestFile(install + "/Bin/English.lqa", binTexts);
    if (moduleTexts) WriteTestFile(install + "/Bin/Trelin/English.lqa", moduleTexts);
    LanguageName = "English";
    MessageTable().LoadFromFile(BinDir, "English", "Message");
    CommonTable().LoadFromFile(BinDir, "English", "Common");
}

// Shows the design area and makes the host the frame the design windows see.
inline void ShowDesignArea(FakeHost& host, QMdiArea& area, int width = 1200, int height = 900) {
    area.resize(width, height);
    area.show();
    host.area = &area;
    SetDesignHost(&host);
}

// A new design window over a small user-defined canvas.
inline std::unique_ptr<TMainImageForm> NewSmallDesign(int32_t width, int32_t height) {
    auto window = std::make_unique<TMainImageForm>();
    CanvasInfo info;
    SetCanvasInfo(info, cstUserDefined, width, height);
    EXPECT_EQ(window->InitForm(info), 0u);
    return window;
}

// Types into a cell of a table as a user does: a click on the cell (which
// makes its window the active one), the text into whatever took the focus,
// Enter.
inline void TypeIntoCell(QTableWidget* grid, int row, int column, const QString& text) {
    QWidget* window = grid->window();
    if (QApplication::activeWindow() != window) {
        window->windowHandle()->requestActivate();
        ASSERT_TRUE(QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }));
    }
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    // The cell's editor opens at once, or, on a cell that was current
    // already, after the double-click time: the user waits for it.
    (void)QTest::qWaitFor(
        [grid] {
            QWidget* focus = QApplication::focusWidget();
            return focus && focus != grid && grid->isAncestorOf(focus);
        },
        QApplication::doubleClickInterval() + 300);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClicks(QApplication::focusWidget(), text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

} // namespace designtest
