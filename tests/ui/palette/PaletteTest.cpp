// The palette window: its undo of palette edits (one list per palette),
// the one recolour after a burst of edits, the colour editors and their
// Palette.ini, the library panel's code search and nearest colour, and the
// matching of an edited colour to the colour books.
#include "Palette.h"
#include "BinaryStream.h"
#include "ColorLibrary.h"
#include "DIB256Palette.h"
#include "DesignTestSupport.h"
#include "FramePlugIns.h"
#include "IniFile.h"
#include "KShape.h"
#include "PGauge.h"
#include "PHLS.h"
#include "TestEnvironment.h"
#include "UserColorLibrary.h"
#include "UserInput.h"

#include <QBuffer>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <optional>

using namespace designtest;

namespace {

// Runs the given writing steps against an in-memory buffer and gives back the bytes. The data is
// read while the writer is still alive, so the books built on this count on the bytes having
// reached the buffer by the time the callback returns.
QByteArray Written(const std::function<void(BinaryWriter&)>& write) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    BinaryWriter writer(buffer);
    write(writer);
    return buffer.data();
}

// One colour of a test book, shared by both book formats. The number is the entry's number within
// its page, starting at 1 in these tests, while the code is what a search looks for. The found
// entry index counts from 0, so number 3 is found at index 2.
struct BookEntry {
    uint16_t number, code;
    uint8_t r, g, b;
};

// A QB Standard book: pages of numbered entries with four-digit codes.
QByteArray StandardBook(const std::vector<std::vector<BookEntry>>& pages) {
    return Written([&](BinaryWriter& w) {
        // The field order here is the format the book loader is given: the mark, the kind value
        // 100, the page count, then the pages one after another. Both counts are 16 bits wide and
        // must match what follows.
        w.Write("CL", 2);
        w.U16(100);
        w.U16(uint16_t(pages.size()));
        for (size_t p = 0; p < pages.size(); ++p) {
            // Page numbers start at 10 so that they differ from page indexes: a colour found on
            // page index 0 must end up with Code 10 in the palette, and a mix-up of the two would
            // show.
            w.U16(uint16_t(10 + p)); // page number
            w.U16(uint16_t(pages[p].size()));
            for (const BookEntry& e : pages[p]) {
                w.U16(e.number);
                w.U16(e.code);
                w.U8(0);
                w.U8(e.r);
                w.U8(e.g);
                w.U8(e.b);
            }
        }
    });
}

// A QB Textile book of one page; codes are prefix 15 and the serial.
QByteArray TextileBook(const std::vector<BookEntry>& entries) {
    return Written([&](BinaryWriter& w) {
        w.Write("CL", 2);
        w.U16(300);
        w.U16(1);
        w.U16(7); // page number
        w.U16(uint16_t(entries.size()));
        for (const BookEntry& e : entries) {
            // Unlike the standard book, an entry has two code fields. An entry with code 42 is
            // stored as 15 and 42, and is searched for as 15-0042.
            w.U16(e.number);
            w.U16(15);
            w.U16(e.code);
            // The channels are packed into one 32-bit value with blue in the top byte, then green,
            // then red, and a zero low byte. The colour (70, 80, 90) becomes 0x5A504600.
            w.U32((uint32_t(e.b) << 24) | (uint32_t(e.g) << 16) | (uint32_t(e.r) << 8));
        }
    });
}

// Packs a colour with red in the top of the 24 bits, as GetColorValue gives it: (255, 0, 0) is
// 0xFF0000. This is the opposite order to a Windows COLORREF. The channels are not masked, so each
// must lie in 0 to 255.
uint32_t Rgb(int r, int g, int b) {
    return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

// The frame with a colour library window to hand.
class PaletteHost : public FakeHost {
public:
    // Both windows are absent until a test sets them. The host does not own them: the test that
    // sets one also deletes it or lets its stack object go, and puts the pointer back to null
    // before the form is torn down.
    QWidget* colorLibrary = nullptr;
    QWidget* userColorLib = nullptr;
    QWidget* ColorLibraryWindow() const override { return colorLibrary; }
    QWidget* UserColorLibWindow() const override { return userColorLib; }
};

// Gives each test a fresh sandbox, design and palette form. The form is declared after the design
// whose palette it shows, so that even without TearDown it would be destroyed first.
class PaletteTest : public testing::Test {
protected:
    // The order matters: folders and message texts come before the form that reads them, and the
    // design exists before its palette is shown. Tests start with all side panels closed.
    void SetUp() override {
        sandbox_.LoadFolders();
        LoadEnglishTexts(sandbox_.Install(),
                         "[Message]\nLength=60\n19=The color code was not found.\n"
                         "[Common]\nLength=60\n27=Print\n36=File\n"
                         "[Palette]\nLength=32\n0=Palette\n9=None\n10=Found\n");
        ShowDesignArea(host_, area_);
        TestPrompter().Clear();
        books_ = sandbox_.Root() + "/books";
        QDir().mkpath(books_);
        design_ = NewSmallDesign(60, 48);
        MakeTwillDesign(*design_);
        design_->palette->SetColorCount(20); // the twill's entries 3 and 4 in use
        design_->Reweave();
        form_ = std::make_unique<TPaletteForm>(nullptr);
        form_->show();
        form_->ShowDocumentPalette(design_->palette.get());
        // Entry 3 is the starting choice, and the tests rely on it wherever they edit, match or
        // undo without choosing an entry. In the twill design it is pure red, (255, 0, 0).
        form_->DIB256Palette->SetChoiceIndex(3);
    }
    void TearDown() override {
        // The form goes first, while the design, the colour books and the host it may refer to are
        // still there.
        form_.reset();
        FreeColorBooks();
        // These hooks are global and the tests fill them with lambdas that capture local variables
        // by reference. Left in place, they would be called in a later test with references to
        // variables that no longer exist.
        FramePlugIns().ColourwayWindowExists = nullptr;
        FramePlugIns().ColourwayPaletteChanged = nullptr;
        FramePlugIns().ColorLibrarySetBookPage = nullptr;
        // The host is a member of this fixture, so the global pointer to it must be dropped before
        // the fixture is destroyed.
        SetDesignHost(nullptr);
        TestPrompter().Clear();
    }

    // Makes the colour books from the given files (missing ones are empty).
    void LoadBooks(const QByteArray& standard, const QByteArray& textile) {
        // An empty array writes no file at all, which is how a test asks for a missing book.
        // Making the books must still report 0 in that case.
        if (!standard.isEmpty()) WriteTestFile(books_ + "/Standard.qbc", standard);
        if (!textile.isEmpty()) WriteTestFile(books_ + "/Textile.qbc", textile);
        // A failed ASSERT in a helper returns from the helper alone. The test that called it goes
        // on, so later failures in the same test may just follow from this one.
        ASSERT_EQ(CreateColorBooks(books_), 0u);
    }

    TPalette& Palette() { return *design_->palette; }
    // Reads the entry as it is in the palette now, so a test can see an edit before the design has
    // been recoloured. The index is cut to a byte and must be 0 to 255.
    uint32_t Entry(int index) { return Palette().GetColorData(uint8_t(index))->GetColorValue(); }

    TestSandbox sandbox_;
    QMdiArea area_;
    PaletteHost host_;
    QString books_;
    std::unique_ptr<TMainImageForm> design_;
    std::unique_ptr<TPaletteForm> form_;
};

// ---------------------------------------------------------------- undo

TEST_F(PaletteTest, TheEditorPageRecordsOneStepPerOpeningAndOnePerChosenEntry) {
    // The first click opens the editor page and the second closes it. Opening records a step for
    // the chosen entry, closing adds none, so one step is left.
    form_->sbCMYHLSClick();
    form_->sbCMYHLSClick();
    ASSERT_EQ(form_->UndoList().size(), 1u);
    EXPECT_EQ(form_->UndoList()[0].Index, 3u);
    EXPECT_TRUE(form_->sbUndo->isEnabled());

    // Opening again adds a second step for entry 3, and choosing 5, 6 and 7 with the page open
    // adds one step each: 1 + 1 + 3 = 5, with the newest at the end of the list.
    form_->sbCMYHLSClick();
    for (int entry : {5, 6, 7})
        form_->DIB256Palette->SetChoiceIndex(uint8_t(entry));
    ASSERT_EQ(form_->UndoList().size(), 5u);
    EXPECT_EQ(form_->UndoList()[1].Index, 3u);
    EXPECT_EQ(form_->UndoList()[4].Index, 7u);
    // The loads themselves wrote nothing.
    EXPECT_EQ(Entry(3), Rgb(255, 0, 0));
    EXPECT_EQ(design_->Modified(), true);
}

TEST_F(PaletteTest, ADropStopsAtEntry251AndIsUndoneInReverseOrder) {
    // The three entries start with the reds 49, 50 and 51, so that each undo can be told from the
    // others by its value.
    for (int i = 249; i <= 251; ++i)
        Palette().SetNormal(uint8_t(i), uint8_t(i - 200), 0, 0);
    // Six greens, 0 to 50 in steps of 10, are twice as many as fit: dropped at 249 they would
    // reach 254, but entries past 251 are not filled.
    std::vector<TColorData> colors(6);
    for (int i = 0; i < 6; ++i)
        colors[size_t(i)].SetNormal(0, uint8_t(10 * i), 0);
    EXPECT_EQ(form_->DropUserColors(249, colors), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Entry(249 + i), Rgb(0, 10 * i, 0));
        EXPECT_TRUE(Palette().GetColorData(uint8_t(249 + i))->Flags & kColorUser);
    }
    // The first entry past the limit must still be white, which shows that the surplus colours
    // were dropped and not written.
    EXPECT_EQ(Palette().GetColorData(252)->GetColorValue(), Rgb(255, 255, 255));

    // The drop recorded one step per entry, so undo walks back from the last one written. It also
    // moves the choice to the entry it restores.
    for (int undone : {251, 250, 249}) {
        form_->sbUndoClick();
        EXPECT_EQ(Entry(undone), Rgb(undone - 200, 0, 0));
        EXPECT_EQ(form_->DIB256Palette->GetChoiceIndex(), undone);
        // The entry below must still hold its dropped green, which proves that one undo takes back
        // one entry. After undoing 251, entry 250 is still (0, 10, 0).
        if (undone > 249) {
            EXPECT_EQ(Entry(undone - 1), Rgb(0, 10 * (undone - 250), 0));
        }
    }
    EXPECT_FALSE(form_->sbUndo->isEnabled());
}

TEST_F(PaletteTest, UndoNeverCrossesFromOnePaletteToAnother) {
    auto other = NewSmallDesign(20, 20);
    other->palette->SetNormal(3, 1, 2, 3);
    other->palette->SetColorCount(10);
    // The step has to be recorded before the colour changes, because it keeps the old value that
    // undo brings back. Recording after SetNormal would store (9, 9, 9).
    form_->RecordPaletteUndo(3);
    Palette().SetNormal(3, 9, 9, 9);

    form_->ShowDocumentPalette(other->palette.get());
    EXPECT_FALSE(form_->sbUndo->isEnabled());
    // Calling the handler directly goes past the disabled button, so this checks that the handler
    // itself leaves the other palette alone. Entry 3 is the same index in both palettes, so a step
    // applied to the wrong one would show here.
    form_->sbUndoClick();
    EXPECT_EQ(other->palette->GetColorData(3)->GetColorValue(), Rgb(1, 2, 3));

    // Switching away hides the steps but does not discard them: shown again, the first palette
    // offers its step and gets its red back.
    form_->ShowDocumentPalette(design_->palette.get());
    EXPECT_TRUE(form_->sbUndo->isEnabled());
    form_->sbUndoClick();
    EXPECT_EQ(Entry(3), Rgb(255, 0, 0));
}

TEST_F(PaletteTest, TheStepsOfAClosedDesignAreForgotten) {
    form_->RecordPaletteUndo(3);
    ASSERT_TRUE(form_->sbUndo->isEnabled());
    // Destroys the palette while the form still shows it. The form must let go of it by itself, as
    // nothing tells it to here.
    design_.reset();
    // Its palette is no longer shown, and no palette made later at the same
    // place can inherit the steps.
    EXPECT_EQ(form_->DIB256Palette->GetPalette(), nullptr);
    EXPECT_FALSE(form_->sbUndo->isEnabled());
    EXPECT_TRUE(form_->UndoList().empty());
    form_->sbUndoClick(); // nothing to undo, nothing bound
}

// Steps belong to the palette they were recorded for and end with it: a
// palette made where a freed one lay (as the colourway window's palettes are
// made anew each time it opens) starts without steps.
TEST_F(PaletteTest, APaletteMadeWhereAFreedOneLayStartsWithoutSteps) {
    // The optional keeps its object inside itself, so resetting and filling it again builds the
    // second palette at the address of the first. That makes the reuse of a freed place certain
    // instead of a matter of luck with the heap.
    std::optional<TPalette> way(std::in_place);
    way->SetColorCount(10);
    way->SetNormal(3, 10, 20, 30);
    const TPalette* place = &*way;
    form_->ShowDocumentPalette(&*way);
    userinput::ShowActive(form_.get());
    userinput::ClickOn(form_->sbCMYHLS);
    // Makes a real edit through the CMY page: cyan goes from 245 to 0, so red goes from 10 to 255.
    // Tab leaves the field and commits the value, and the second click closes the page with one
    // step recorded.
    userinput::TypeOver(form_->rzSpinEditA, "0");
    userinput::Press(Qt::Key_Tab);
    userinput::ClickOn(form_->sbCMYHLS);
    ASSERT_EQ(form_->UndoList().size(), 1u);
    ASSERT_NE(way->GetColorData(3)->GetColorValue(), Rgb(10, 20, 30));

    way.reset();
    way.emplace();
    way->SetColorCount(10);
    way->SetNormal(3, 40, 50, 60);
    // Checks the premise of the test. At another address, a form that told palettes apart by
    // pointer alone would pass too.
    ASSERT_EQ(&*way, place);
    form_->ShowDocumentPalette(&*way);
    EXPECT_FALSE(form_->sbUndo->isEnabled());
    EXPECT_TRUE(form_->UndoList().empty());
    userinput::ClickOn(form_->sbUndo);
    EXPECT_EQ(way->GetColorData(3)->GetColorValue(), Rgb(40, 50, 60));
    // The local palette dies at the end of this test, before TearDown destroys the form. Showing
    // the design's palette again leaves the form on one that outlives it.
    form_->ShowDocumentPalette(design_->palette.get());
}

TEST_F(PaletteTest, ARightClickSetsTheUseColourOnlyOnADeepCanvas) {
    QPoint cell7;
    // Looks for a point of cell 7 by asking the control itself, so the test does not depend on the
    // cell size or layout. The outer loop stops once a point is set; a point at (0, 0) would count
    // as not found.
    for (int y = 0; y < form_->DIB256Palette->height() && cell7.isNull(); ++y)
        for (int x = 0; x < form_->DIB256Palette->width(); ++x)
            if (form_->DIB256Palette->MouseCoord(x, y) == 7) {
                cell7 = QPoint(x, y);
                break;
            }
    ASSERT_FALSE(cell7.isNull());
    const uint16_t use = Palette().GetUseColor();
    // A left click goes first to show that it leaves the use colour as it was. The right click at
    // the same point then makes the difference.
    form_->DIB256PaletteMouseDown(Qt::LeftButton, cell7.x(), cell7.y());
    EXPECT_EQ(Palette().GetUseColor(), use);
    // The rule depends on the canvas depth, so the test first makes sure that it has a canvas that
    // is not 8 bits deep.
    ASSERT_NE(design_->iMainImage->Bitmap->BitsPerPixel, 8);
    form_->DIB256PaletteMouseDown(Qt::RightButton, cell7.x(), cell7.y());
    EXPECT_EQ(Palette().GetUseColor(), 7);
    // The label shows the entry number less one, so entry 7 reads as 6.
    EXPECT_EQ(form_->FGColor->Text1(), "6");
}

// ---------------------------------------------------------------- redraw

TEST_F(PaletteTest, ABurstOfEditsRecoloursTheDesignOnceWhenTheCountdownRunsOut) {
    int recolours = 0;
    // Counts the recolours through the design's own notification, which tells one recolour from
    // five where a look at the final picture could not.
    design_->onColorsApplied = [&](int, int, int, int) { ++recolours; };
    const std::vector<uint16_t> before = Pixels(*design_->iMainImage->Bitmap);
    form_->sbCMYHLSClick();
    // Five edits with green at 10, 70, 130, 190 and 250. Each leaves the countdown running at its
    // full interval of 300 ms.
    for (int g = 10; g <= 250; g += 60) {
        form_->ApplyCmyEdit(0, g, 0);
        EXPECT_TRUE(form_->Timer300->isActive());
        EXPECT_EQ(form_->Timer300->interval(), 300);
    }
    // The palette entry already has the last colour, but the picture has not been touched yet. The
    // two are brought together when the countdown ends.
    EXPECT_EQ(recolours, 0);
    EXPECT_EQ(Pixels(*design_->iMainImage->Bitmap), before);
    EXPECT_EQ(Entry(3), Rgb(0, 250, 0));

    // Calling the handler directly saves the wait and keeps the test independent of the clock. The
    // handler has to stop the timer itself, or the recolour would be repeated.
    form_->Timer300Timer(); // what the countdown's end calls
    EXPECT_FALSE(form_->Timer300->isActive());
    EXPECT_EQ(recolours, 1);
    bool green = false;
    // The pixels hold 5 bits per channel with green in bits 5 to 9, and the top bit is masked off.
    // Green 250 shifted right by 3 is 31; 30 is accepted too, which leaves room for rounding.
    for (uint16_t p : Pixels(*design_->iMainImage->Bitmap))
        green |= (p & 0x7FFF) == ((31 << 5) & 0x7FFF) || (p & 0x7FFF) == (30 << 5);
    EXPECT_TRUE(green);

    // While the colourway window is open it is told instead.
    int colourway = -1;
    FramePlugIns().ColourwayWindowExists = [] { return true; };
    FramePlugIns().ColourwayPaletteChanged = [&](int index) { colourway = index; };
    form_->ApplyCmyEdit(0, 0, 250);
    form_->Timer300Timer();
    EXPECT_EQ(colourway, 3);
    EXPECT_EQ(recolours, 1);
}

// ---------------------------------------------------------------- editors

TEST_F(PaletteTest, CmyAndHlsPagesShowAndWriteTheChosenEntry) {
    // The expected values are worked out by hand. For (40, 200, 120) lightness is (200 + 40) / 2 /
    // 255, about 47 percent, saturation is 160 / 240, about 67 percent, and hue is 120 + 60 * 80 /
    // 160 = 150. Greys have no hue and load as 0.
    struct Case {
        int r, g, b;
        int hue, lig, sat; // as the HLS page loads it
    };
    const Case cases[] = {
        {255, 0, 0, 0, 50, 100}, {0, 0, 255, 240, 50, 100},  {128, 128, 128, 0, 50, 0},
        {0, 0, 0, 0, 0, 0},      {255, 255, 255, 0, 100, 0}, {40, 200, 120, 150, 47, 67},
    };
    form_->sbCMYHLSClick(); // CMY by default
    for (const Case& c : cases) {
        Palette().SetNormal(3, uint8_t(c.r), uint8_t(c.g), uint8_t(c.b));
        form_->ShowCmyEditor();
        // Each CMY field is 255 less the matching channel: (40, 200, 120) shows 215, 55 and 135.
        // The gauge must follow the field.
        EXPECT_EQ(form_->rzSpinEditA->value(), 255 - c.r);
        EXPECT_EQ(form_->rzSpinEditB->value(), 255 - c.g);
        EXPECT_EQ(form_->rzSpinEditC->value(), 255 - c.b);
        EXPECT_EQ(form_->PGaugeMagenta->Progress(), 255 - c.g);

        form_->ShowHlsEditor();
        EXPECT_EQ(form_->rzSpinEditA->value(), c.hue) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(form_->rzSpinEditB->value(), c.lig);
        EXPECT_EQ(form_->rzSpinEditC->value(), c.sat);
        // Loading writes nothing back.
        EXPECT_EQ(Entry(3), Rgb(c.r, c.g, c.b));
    }
    // The first real edit writes a plain colour; the HLS values give it back.
    Palette().SetQBStandardColor(3, 20, 1, 10, 20, 30);
    form_->ShowHlsEditor();
    // Filling the fields must not count as an edit. If it did, just opening the page would turn a
    // book colour into a plain one and lose its code.
    EXPECT_EQ(Palette().GetColorData(3)->Kind(), ckQBStandard);
    // Changes lightness alone. The expected colour takes hue and saturation from the form's kept
    // values, with saturation as a percentage scaled to 0 to 1.
    form_->rzSpinEditB->setValue(50);
    EXPECT_EQ(Palette().GetColorData(3)->Kind(), ckNormal);
    EXPECT_EQ(Entry(3), HlsToRgbValue(form_->EditHue, 0.5, form_->EditSat * 0.01));

    // CMY: a typed value beyond 255 is held at 255.
    form_->ShowCmyEditor();
    form_->rzSpinEditB->setValue(300);
    EXPECT_EQ(form_->rzSpinEditB->value(), 255);
    // Full magenta, 255, leaves no green, so the middle byte of the colour is 0.
    EXPECT_EQ((Entry(3) >> 8) & 0xFF, 0u);
}

TEST_F(PaletteTest, TheRgbPageShowsAGreysHueAsItsBound) {
    Palette().SetNormal(3, 100, 100, 100);
    form_->sbCMYHLSClick();
    form_->ShowRgbEditor();
    // A grey has no hue, and this page keeps 999 for it. The hue field cannot go above 359 and
    // shows that limit, whereas the HLS page shows 0 for the same grey.
    EXPECT_EQ(form_->EditHue, 999);
    EXPECT_EQ(form_->rzSpinEditA->value(), 359);
    EXPECT_EQ(form_->rzSpinEditRed->value(), 100);
    // Editing green alone must leave red and blue at 100, so the colour is built from the fields
    // and not from the meaningless hue.
    form_->rzSpinEditGreen->setValue(200);
    EXPECT_EQ(Entry(3), Rgb(100, 200, 100));
    EXPECT_EQ(form_->PGaugeGreen->Progress(), 200);
}

// The RGB fields take what is typed: 300 stays in the field while it is
// typed, the colour takes none of the numbers on the way (3, 30), and Enter
// or leaving gives the channel 255.
TEST_F(PaletteTest, TypedChannelsGoToTheNearerLimit) {
    Palette().SetNormal(3, 10, 20, 30);
    form_->sbCMYHLSClick();
    form_->ShowRgbEditor();
    userinput::ShowActive(form_.get());
    userinput::TypeOver(form_->rzSpinEditRed, QStringLiteral("300"));
    EXPECT_EQ(form_->rzSpinEditRed->text(), "300");
    // The text is in the field but not committed. Were each keystroke taken, the colour would pass
    // through red 3 and 30 and the design would be recoloured for values the user never meant.
    EXPECT_EQ(Entry(3), Rgb(10, 20, 30));
    userinput::Press(Qt::Key_Return);
    EXPECT_EQ(form_->rzSpinEditRed->text(), "255");
    EXPECT_EQ(Entry(3), Rgb(255, 20, 30));
    // Enter commits and keeps the focus in the field, while Tab, tried next on green, commits by
    // leaving it.
    EXPECT_EQ(QApplication::focusWidget(), form_->rzSpinEditRed);
    userinput::TypeOver(form_->rzSpinEditGreen, QStringLiteral("300"));
    EXPECT_EQ(Entry(3), Rgb(255, 20, 30));
    userinput::Press(Qt::Key_Tab);
    EXPECT_EQ(form_->rzSpinEditGreen->value(), 255);
    EXPECT_EQ(Entry(3), Rgb(255, 255, 30));
    // The fields are passed as functions that fetch them when needed, along with their limits, so
    // one shared check covers all three.
    for (const userinput::NumericField& f : std::vector<userinput::NumericField>{
             {"red", [&] { return form_->rzSpinEditRed; }, 0, 255},
             {"green", [&] { return form_->rzSpinEditGreen; }, 0, 255},
             {"blue", [&] { return form_->rzSpinEditBlue; }, 0, 255},
         })
        userinput::ExpectTypedValuesCommitInRange(f);
    EXPECT_EQ(Entry(3), Rgb(0, 0, 0)); // each left at its lower limit last
}

TEST_F(PaletteTest, AGaugePressedAtItsTopGivesTheChannelsExtreme) {
    form_->sbCMYHLSClick();
    form_->ShowRgbEditor();
    // The gauge signals are raised directly with a vertical position. Position 0 is the top and
    // stands for the highest value, 255.
    emit form_->PGaugeBlue->OnMouseDown(0);
    EXPECT_EQ(Entry(3) & 0xFF, 255u);
    // A drag can leave the gauge, so positions may be negative. They must be held at the top: a
    // value beyond 255 would spill into the green bits of the colour.
    emit form_->PGaugeBlue->OnMouseMove(-40); // dragged above the gauge
    emit form_->PGaugeBlue->OnMouseUp(-40);
    EXPECT_EQ(Entry(3) & 0xFF, 255u);
    form_->ShowCmyEditor();
    // The top of a CMY gauge is full ink, so cyan at 255 leaves red at 0. The shift by 16 picks
    // out the red byte.
    emit form_->PGaugeCyan->OnMouseDown(0);
    emit form_->PGaugeCyan->OnMouseUp(0);
    EXPECT_EQ(Entry(3) >> 16, 0u);
}

TEST_F(PaletteTest, TheEditorModelIsKeptInPaletteIni) {
    const QString ini = JoinPath(ModuleConfigDir, "Palette.ini");
    // What the file holds, which page then opens, and what closing writes back. A stored 4 opens
    // page 1 and is written as 1, while 2 and 7 come back unchanged.
    struct Case {
        int stored, opens, written;
    };
    for (const Case c : {Case{4, 1, 1}, Case{2, 2, 2}, Case{7, 7, 7}}) {
        {
            // The inner block ends the file object before the form reads the same file. UpdateFile
            // is what puts the value on disk.
            TIniFile file(ini);
            file.WriteInteger("Palette", "ColorMode", c.stored);
            ASSERT_TRUE(file.UpdateFile());
        }
        form_->sbCMYHLSClick();
        EXPECT_EQ(form_->PanelMode, c.opens);
        form_->sbCMYHLSClick();
        EXPECT_EQ(form_->PanelMode, 0);
        // A new file object reads the value from disk, so this sees what closing the page really
        // saved.
        EXPECT_EQ(TIniFile(ini).ReadInteger("Palette", "ColorMode", 0), c.written);
    }
    // A model chosen in the menu is what the next opening shows.
    form_->sbCMYHLSClick();
    form_->ShowHlsEditor();
    // Leaving by the exit button must keep the chosen model just as the toolbar button does;
    // otherwise the next opening would go back to the earlier one.
    form_->SpeedButtonExitClick();
    form_->sbCMYHLSClick();
    EXPECT_EQ(form_->PanelMode, 2);
    EXPECT_TRUE(form_->PHLS->isVisibleTo(form_.get()));
}

// The HLS editor is hidden at start and draws its hue ring when the user
// opens it, not before.
TEST_F(PaletteTest, TheHlsEditorOpenedByTheUserShowsItsRing) {
    {
        TIniFile file(JoinPath(ModuleConfigDir, "Palette.ini"));
        file.WriteInteger("Palette", "ColorMode", 2);
        ASSERT_TRUE(file.UpdateFile());
    }
    ASSERT_FALSE(form_->PHLS->isVisibleTo(form_.get()));
    userinput::ClickOn(form_->sbCMYHLS);
    ASSERT_EQ(form_->PanelMode, 2);
    ASSERT_TRUE(form_->PHLS->isVisible());
    const THlsUnionLayout& ring = form_->PHLS->UnionLayout();
    ASSERT_GT(ring.Outer, ring.Inner);
    // Hue 0 at full saturation right of the centre, hue 90 above it.
    const int middle = (ring.Outer + ring.Inner) / 2;
    const QImage window = form_->grab().toImage();
    // Maps a point of the editor to the window, since the picture is taken of the whole form. What
    // is read is therefore what the user sees, including anything drawn over the ring.
    const auto at = [&](QPoint p) { return window.pixel(form_->PHLS->mapTo(form_.get(), p)); };
    EXPECT_EQ(at(ring.Centre() + QPoint(middle, 0)) & 0xFFFFFF, HlsToRgbValue(0, 0.5, 1.0));
    // Screen y grows downwards, so subtracting moves up: hue runs anticlockwise from the right.
    // The mask drops the alpha byte before the comparison.
    EXPECT_EQ(at(ring.Centre() - QPoint(0, middle)) & 0xFFFFFF, HlsToRgbValue(90, 0.5, 1.0));
}

// ---------------------------------------------------------------- library panel

TEST_F(PaletteTest, CodesAreFoundInEachBookAndPutOnTheChosenEntry) {
    // Four entries with codes 1000 to 1003, told apart by red 0 to 3. The same page is used seven
    // times, so each code occurs seven times in the book.
    std::vector<BookEntry> page;
    for (int i = 0; i < 4; ++i)
        page.push_back({uint16_t(i + 1), uint16_t(1000 + i), uint8_t(i), 50, 60});
    LoadBooks(StandardBook({page, page, page, page, page, page, page}),
              TextileBook({{3, 42, 70, 80, 90}}));
    std::vector<int> firstPages;
    FramePlugIns().ColorLibrarySetBookPage = [&](QWidget*, int first) {
        firstPages.push_back(first);
    };
    host_.colorLibrary = new QWidget;
    form_->sbLibraryClick();
    ASSERT_EQ(form_->PanelMode, 3);

    // QB Standard: codes are unique per entry here only within a page, so
    // the first page that holds one is found.
    form_->rzcomboboxLibrary->setCurrentIndex(2);
    // The change handler is called directly after the item is set, so that the panel is sure to be
    // on the chosen book before the search text is set. This is repeated at each change of book.
    form_->rzcomboboxLibraryChange();
    EXPECT_EQ(form_->BookKind, 2);
    form_->rzedLibrarySearch->setText("1002");
    EXPECT_EQ(form_->LabelLibrarySearch->text(), "Found");
    EXPECT_TRUE(form_->rzbtLibrarySearchOK->isEnabled());
    // Code 1002 is on all seven pages and the first wins. The position counts from 0, so entry
    // index 2 is the entry numbered 3, and page index 0 is page number 10; the palette entry gets
    // the numbers, not the indexes.
    EXPECT_EQ(form_->FoundPageIndex, 0);
    EXPECT_EQ(form_->FoundEntryIndex, 2);
    form_->rzbtLibrarySearchOKClick();
    const TColorData& written = *Palette().GetColorData(3);
    EXPECT_EQ(written.Kind(), ckQBStandard);
    EXPECT_EQ(written.Code, 10);
    EXPECT_EQ(written.Number, 3);
    EXPECT_EQ(written.GetColorValue(), Rgb(2, 50, 60));
    EXPECT_EQ(form_->UndoList().size(), 1u);

    // A failed search must also take back the success before it: the button is disabled again and
    // the swatch returns to white, so the earlier colour cannot be applied by mistake.
    form_->rzedLibrarySearch->setText("9999");
    EXPECT_EQ(form_->LabelLibrarySearch->text(), "None");
    EXPECT_FALSE(form_->rzbtLibrarySearchOK->isEnabled());
    EXPECT_EQ(form_->ShapeLibrarySearch->Brush().color(), QColor(Qt::white));
    // Enter on a code not found clears and says so.
    TestPrompter().Answer(IDOK);
    form_->rzedLibrarySearchKeyDown(Qt::Key_Return);
    EXPECT_TRUE(form_->rzedLibrarySearch->text().isEmpty());
    ASSERT_EQ(TestPrompter().shown().size(), 1u);

    // QB Textile through its mask.
    form_->rzcomboboxLibrary->setCurrentIndex(3);
    form_->rzcomboboxLibraryChange();
    EXPECT_FALSE(form_->rzbtLibrarySearchOK->isEnabled());
    // The text carries both parts of the code, the prefix 15 and the serial padded to four digits,
    // and finds the entry stored as 15 and 42.
    form_->rzedLibrarySearch->setText("15-0042");
    EXPECT_TRUE(form_->rzbtLibrarySearchOK->isEnabled());
    form_->rzbtLibrarySearchOKClick();
    EXPECT_EQ(Palette().GetColorData(3)->Kind(), ckQBTextile);
    EXPECT_EQ(Entry(3), Rgb(70, 80, 90));

    // Printer guide: O.K keeps the guide's running row and column.
    form_->rzcomboboxLibrary->setCurrentIndex(1);
    form_->rzcomboboxLibraryChange();
    form_->rzedLibrarySearch->setText("02-03:04");
    ASSERT_TRUE(form_->rzbtLibrarySearchOK->isEnabled());
    EXPECT_EQ(form_->PrinterPage, 2);
    form_->rzbtLibrarySearchOKClick();
    const TColorData& guide = *Palette().GetColorData(3);
    EXPECT_EQ(guide.Kind(), ckNormal);
    // The guide has 15 rows to a page, and the kept code runs through all pages from 1. Page 2,
    // row 3 gives 1 * 15 + 2 + 1 = 18. The column is kept from 0, so 4 becomes 3, and CodeText
    // turns both back into 2-3:4.
    EXPECT_EQ(guide.Code, 1 * 15 + 2 + 1);
    EXPECT_EQ(guide.Number, 3);
    EXPECT_EQ(TPrinterColor::CodeText(guide.Code, guide.Number), "2-3:4");
    // The window has no parent, so the test deletes it, and clears the host's pointer so the form
    // is not handed a dead window during teardown.
    delete host_.colorLibrary;
    host_.colorLibrary = nullptr;
}

TEST_F(PaletteTest, FoundBookPagesScrollTheLibraryWindowWithinTheBook) {
    std::vector<std::vector<BookEntry>> pages;
    // Nine pages with one entry each, so that code 2000 + p can be found on page index p and
    // nowhere else.
    for (int p = 0; p < 9; ++p)
        pages.push_back({{1, uint16_t(2000 + p), uint8_t(p), 0, 0}});
    LoadBooks(StandardBook(pages), {});
    std::vector<int> firstPages;
    FramePlugIns().ColorLibrarySetBookPage = [&](QWidget*, int first) {
        firstPages.push_back(first);
    };
    host_.colorLibrary = new QWidget;
    form_->sbLibraryClick();
    form_->rzcomboboxLibrary->setCurrentIndex(2);
    form_->rzcomboboxLibraryChange();
    for (const char* code : {"2000", "2001", "2004", "2008"})
        form_->rzedLibrarySearch->setText(code);
    // The first page shown is the found page less two, held between 0 and 4. Page 1 would give -1
    // and shows 0, page 4 gives 2, and page 8 would give 6 but is held at 4, so the window does
    // not run past the ninth page.
    EXPECT_EQ(firstPages, (std::vector<int>{0, 0, 2, 4}));
    // An empty text searches nothing.
    form_->rzedLibrarySearch->setText("");
    EXPECT_EQ(firstPages.size(), 4u);
    delete host_.colorLibrary;
    host_.colorLibrary = nullptr;
}

TEST_F(PaletteTest, TheFindPageFollowsTheChosenEntryAndBreaksTiesByTheLargestChannel) {
    // From (100, 100, 100): both lie 30 away in sum; the second's largest
    // single channel difference is smaller, so it wins.
    LoadBooks(StandardBook({{{1, 3001, 130, 100, 100}, {2, 3002, 110, 110, 110}}}), {});
    // Entry 5 is the tie: the differences are (30, 0, 0) and (10, 10, 10), both 30 in sum, with
    // largest channels 30 and 10. Entry 6 has no tie: it is 1 away from the first colour and 41
    // from the second.
    Palette().SetNormal(5, 100, 100, 100);
    Palette().SetNormal(6, 131, 100, 100);
    form_->sbLibraryClick();
    form_->rzcomboboxLibrary->setCurrentIndex(2);
    form_->rzcomboboxLibraryChange();
    form_->PageControlLibrary->setCurrentWidget(form_->TabSheetLibraryFinder);
    // With the find page in front, choosing an entry is enough to start the search. No button is
    // pressed, so the label has to change with the choice.
    form_->DIB256Palette->SetChoiceIndex(5);
    EXPECT_EQ(form_->LabelLibraryFinder->text(), "3002");
    EXPECT_EQ(form_->FoundEntryIndex, 1);
    form_->DIB256Palette->SetChoiceIndex(6);
    EXPECT_EQ(form_->LabelLibraryFinder->text(), "3001");
    EXPECT_EQ(form_->ShapeLibraryFinder->Brush().color(), QColor(130, 100, 100));
    // Nothing was written by finding.
    EXPECT_EQ(Entry(6), Rgb(131, 100, 100));
}

TEST_F(PaletteTest, TwoClicksOnTheLibraryButtonOpenAndCloseThePanel) {
    form_->sbLibraryClick();
    EXPECT_EQ(form_->PanelMode, 3);
    // The panel unfolds by making the window taller, and closing must bring back the exact
    // starting height.
    EXPECT_EQ(form_->height(), 335);
    form_->sbLibraryClick();
    EXPECT_EQ(form_->PanelMode, 0);
    EXPECT_EQ(form_->height(), 118);
    // An editor page closes when another design is activated; the library
    // panel stays.
    form_->sbCMYHLSClick();
    form_->DocumentActivated();
    EXPECT_EQ(form_->PanelMode, 0);
    form_->sbLibraryClick();
    form_->DocumentActivated();
    EXPECT_EQ(form_->PanelMode, 3);
}

// The last design closed with a side panel open closes the panel and
// releases its button; the other panel opened for the next design looks as
// it does when nothing was open before it.
TEST_F(PaletteTest, TheLastDesignClosedClosesTheSidePanelThatWasOpen) {
    // The panel left open when the last design closes, and the one opened afterwards, each with
    // its button. Both orders are tried, since either panel could be the one left behind.
    struct Case {
        QToolButton* left;
        QWidget* leftPanel;
        QToolButton* opened;
        QWidget* openedPanel;
    };
    const Case cases[] = {
        {form_->sbCMYHLS, form_->pnCMYHLS, form_->sbLibrary, form_->PanelLibrary},
        {form_->sbLibrary, form_->PanelLibrary, form_->sbCMYHLS, form_->pnCMYHLS}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opened->text().toStdString());
        // Pending layout and paint events are worked off first, or the picture could catch a
        // half-updated panel. The picture covers just the area of the panel under test.
        const auto looks = [this, &c] {
            QCoreApplication::processEvents();
            return form_->grab(c.openedPanel->geometry()).toImage();
        };
        userinput::ClickOn(c.opened);
        // The reference picture is taken with nothing opened before it in this round. The panel is
        // then closed again so that the other one can be opened and left open.
        const QImage alone = looks();
        userinput::ClickOn(c.opened);
        userinput::ClickOn(c.left);
        form_->CloseAllPanels(); // the last design window closed
        // Stands for the next design being opened. Neither the closed panel nor its pressed button
        // may come back with it.
        form_->ShowDocumentPalette(design_->palette.get());
        EXPECT_FALSE(c.leftPanel->isVisible());
        EXPECT_FALSE(c.left->isChecked());
        EXPECT_EQ(form_->PanelMode, 0);
        userinput::ClickOn(c.opened);
        EXPECT_FALSE(c.leftPanel->isVisible());
        EXPECT_FALSE(c.left->isChecked());
        const QImage over = looks();
        ASSERT_EQ(over.size(), alone.size());
        // Counting the differing pixels gives a failure message that shows how much of the old
        // panel is visible, which a plain comparison of the images would not.
        int differing = 0;
        for (int y = 0; y < over.height(); ++y)
            for (int x = 0; x < over.width(); ++x)
                differing += over.pixel(x, y) != alone.pixel(x, y);
        EXPECT_EQ(differing, 0) << "pixels of the panel that was open show through";
        userinput::ClickOn(c.opened); // closed again for the next case
    }
}

TEST_F(PaletteTest, ThePantoneAndUserColourWindowsPlugInThroughTheirEntries) {
    TFramePlugIns& plugIns = FramePlugIns();
    // The whole table is copied and put back at the end, because the entries set below capture
    // local variables of this test.
    const TFramePlugIns saved = plugIns;
    QWidget pantone;
    int made = 0, loaded = 0;
    plugIns.CreatePantoneLibrary = [&](QWidget*) -> QWidget* {
        ++made;
        return &pantone;
    };
    plugIns.PantoneLoadCurrentBook = [&](QWidget*) { ++loaded; };
    // One book colour serves both the search by text and the search for the nearest colour, so the
    // palette entry can be recognised by its value and its kind whichever way it came.
    TColorData book;
    book.SetNormal(11, 22, 33);
    book.SetFlags(ckPantoneLibrary);
    plugIns.PantoneFindByText = [&](QWidget*, const QString& text, int, TColorData& found) {
        if (text != "TD 3-04") return false;
        found = book;
        return true;
    };
    plugIns.PantoneFindNearestColor = [&](QWidget*, uint32_t, TColorData& found, QString& code) {
        found = book;
        code = "TD 3-04";
        return true;
    };
    // No book has been picked yet, so opening the panel must itself create the PANTONE window and
    // load its book, once each.
    form_->sbLibraryClick(); // item 0: the PANTONE book
    EXPECT_EQ(made, 1);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(form_->BookKind, 5);
    // PANTONE codes are typed as the book writes them.
    EXPECT_EQ(form_->rzedLibrarySearch->inputMask(), "");
    form_->rzedLibrarySearch->setText("TD 3-04");
    ASSERT_TRUE(form_->rzbtLibrarySearchOK->isEnabled());
    form_->rzbtLibrarySearchOKClick();
    EXPECT_EQ(Palette().GetColorData(3)->Kind(), ckPantoneLibrary);
    EXPECT_EQ(Entry(3), Rgb(11, 22, 33));
    form_->PageControlLibrary->setCurrentWidget(form_->TabSheetLibraryFinder);
    EXPECT_EQ(form_->LabelLibraryFinder->text(), "TD 3-04");
    // Matching in mode 1 takes the PANTONE window's nearest colour.
    Palette().SetNormal(3, 1, 1, 1);
    // The plain colour (1, 1, 1) is not returned as it is: the window's nearest colour is both the
    // result and what is written to entry 3, together with its kind.
    EXPECT_EQ(form_->MatchToLibrary(Rgb(1, 1, 1), 1), Rgb(11, 22, 33));
    EXPECT_EQ(Palette().GetColorData(3)->Kind(), ckPantoneLibrary);

    // User colours: found by name in the search folder with its sub-folders.
    QWidget user;
    host_.userColorLib = &user;
    QString searchedFolder;
    bool subFolders = false;
    // The hook just reports whether the name was found and notes where it was told to look. The
    // colour itself is fetched by a second hook, so the two must agree on what was found last.
    plugIns.UserColorFindByName = [&](QWidget*, const QString& name, const QString& folder,
                                      bool sub) {
        searchedFolder = folder;
        subFolders = sub;
        return name == "Sky";
    };
    TColorData sky;
    sky.SetUserColor(0, 0, 100, 150, 200, "lib.ucl", "Sky");
    plugIns.UserColorGetFound = [&](QWidget*, TColorData& found) {
        found = sky;
        return true;
    };
    form_->rzcomboboxLibrary->setCurrentIndex(4);
    form_->rzcomboboxLibraryChange();
    form_->rzedLibrarySearch->setText("Sky");
    EXPECT_EQ(searchedFolder, ColorDir);
    EXPECT_TRUE(subFolders);
    form_->rzbtLibrarySearchOKClick();
    EXPECT_TRUE(Palette().GetColorData(3)->Flags & kColorUser);
    EXPECT_EQ(Entry(3), Rgb(100, 150, 200));
    EXPECT_EQ(form_->EntryNameText(3), "lib.ucl - Sky ");

    // The table goes back before the locals that its entries refer to are destroyed. The form
    // outlives this test body too, so its pointer to the stack window is cleared below.
    plugIns = saved;
    host_.userColorLib = nullptr;
    form_->DTPColorLibraryForm = nullptr; // the stack window goes by itself
}

TEST_F(PaletteTest, OnlyWholeUserColourDragsAreTakenOntoThePalette) {
    TColorData sky, sea;
    sky.SetUserColor(0, 0, 100, 150, 200, "lib.ucl", "Sky");
    sea.SetUserColor(0, 0, 10, 20, 30, "lib.ucl", "Sea");
    // A complete drag of two colours, in order. The damaged cases are made from these bytes, so
    // each differs from a good drag in one respect.
    const QByteArray whole = WriteUserColorDrag({sky, sea}, {0, 1});
    const QString type = QString::fromLatin1(kUserColorMimeType);
    struct Case {
        const char* what;
        QString format;
        QByteArray bytes;
        bool accepted;
        size_t undoSteps;
    };
    // Entering with the right format is accepted whatever the bytes are; the content is judged at
    // the drop. A damaged drag must then leave no undo step at all, not even for the colours that
    // could be read. The good case comes last because the steps add up from case to case.
    const Case cases[] = {
        {"plain text", "text/plain", "Sky", false, 0},
        {"cut short", type, whole.left(whole.size() - 3), true, 0},
        {"count past the bytes", type, QByteArray::fromHex("ff000000") + whole.mid(4), true, 0},
        {"whole", type, whole, true, 2},
    };
    // Asks the control which entry lies under the drop point, so the checks below hold for any
    // cell size.
    const uint8_t target = uint8_t(form_->DIB256Palette->MouseCoord(5, 5));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QMimeData data;
        data.setData(c.format, c.bytes);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form_->DIB256Palette, &enter);
        EXPECT_EQ(enter.isAccepted(), c.accepted);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form_->DIB256Palette, &drop);
        EXPECT_EQ(form_->UndoList().size(), c.undoSteps);
    }
    EXPECT_EQ(Entry(target), Rgb(100, 150, 200));
    EXPECT_EQ(Entry(target + 1), Rgb(10, 20, 30));
    EXPECT_TRUE(Palette().GetColorData(uint8_t(target + 1))->Flags & kColorUser);
}

// ---------------------------------------------------------------- matching

TEST_F(PaletteTest, MatchingPicksTheNearerBookAndKeepsQbStandardOnATie) {
    // The colour (10, 20, 30) is in both books to force a tie. The second entry of each book is
    // near to one of the other test colours.
    LoadBooks(StandardBook({{{1, 4001, 10, 20, 30}, {2, 4002, 200, 0, 0}}}),
              TextileBook({{1, 7, 10, 20, 30}, {2, 8, 0, 200, 0}}));
    struct Case {
        uint32_t color;
        uint16_t kind;
        uint32_t result;
    };
    // The distance is the sum of the channel differences. (190, 5, 0) is 15 from the standard
    // book's red and 225 from the nearest textile colour; (0, 190, 5) is 15 from the textile green
    // and 205 from the nearest standard colour.
    const Case cases[] = {
        {Rgb(10, 20, 30), ckQBStandard, Rgb(10, 20, 30)}, // equal distance 0
        {Rgb(190, 5, 0), ckQBStandard, Rgb(200, 0, 0)},
        {Rgb(0, 190, 5), ckQBTextile, Rgb(0, 200, 0)}, // strictly nearer
    };
    for (const Case& c : cases) {
        EXPECT_EQ(form_->MatchToLibrary(c.color, 0), c.result);
        EXPECT_EQ(Palette().GetColorData(3)->Kind(), c.kind);
        EXPECT_EQ(Entry(3), c.result);
    }
    // The textile winner names its page and entry.
    EXPECT_EQ(Palette().GetColorData(3)->Code, 7);
    EXPECT_EQ(Palette().GetColorData(3)->Number, 2);
    // The greatest possible distance, 3 * 255.
    EXPECT_EQ(TPaletteForm::ColorDistance(Rgb(0, 0, 0), Rgb(255, 255, 255)), 765);
}

TEST_F(PaletteTest, MatchingWithoutBookColoursWritesThePlainColour) {
    LoadBooks({}, {});
    // Gives the entry a book kind first. A match that changed the value alone and left the old
    // kind and code would otherwise go unnoticed.
    Palette().SetQBStandardColor(3, 1, 1, 1, 1, 1);
    EXPECT_EQ(form_->MatchToLibrary(Rgb(1, 2, 3), 0), Rgb(1, 2, 3));
    EXPECT_EQ(Palette().GetColorData(3)->Kind(), ckNormal);
    // No PANTONE window: the editor's colour as a plain colour, shown in
    // the cursor swatch.
    form_->sbCMYHLSClick();
    // This takes red, green and blue even though the page is the CMY one, so the swatch is
    // expected to show (40, 50, 60) itself.
    form_->ApplyCmyEdit(40, 50, 60);
    form_->rzbtToPantoneClick();
    EXPECT_EQ(Palette().GetColorData(3)->Kind(), ckNormal);
    EXPECT_EQ(Palette().GetColorData(3)->Code, 0);
    EXPECT_EQ(form_->CursorColor->Brush().color(), QColor(40, 50, 60));
    EXPECT_FALSE(form_->EditUndoRecorded);
    EXPECT_TRUE(form_->Timer300->isActive());
}

TEST_F(PaletteTest, TheHlsEditorMatchesItsSpinValues) {
    LoadBooks(
        StandardBook({{{1, 5001, 0, 0, 0}, {2, 5002, 128, 128, 128}, {3, 5003, 255, 255, 255}}}),
        {});
    form_->sbCMYHLSClick();
    form_->ShowHlsEditor();
    // With saturation 0 the hue has no effect and the lightness alone makes a grey. 50 percent is
    // 127.5, so whichever way it is rounded, the book's 128 is the nearest.
    for (const auto& [lig, expected] :
         {std::pair{0, Rgb(0, 0, 0)}, std::pair{50, Rgb(128, 128, 128)},
          std::pair{100, Rgb(255, 255, 255)}}) {
        // Set anew in each round, because the match before it has written a book colour to the
        // entry. Lightness goes last, so the match starts from the grey of this round.
        form_->rzSpinEditA->setValue(0);
        form_->rzSpinEditC->setValue(0);
        form_->rzSpinEditB->setValue(lig);
        form_->rzbtToLibraryClick();
        EXPECT_EQ(Entry(3), expected) << lig;
    }
}

} // namespace
