#include "YarnArrange.h"

#include "Configuration.h"
#include "TestEnvironment.h"
#include "YarnTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <tuple>

using namespace yarntest;

namespace {

// Editor action codes.
constexpr uint8_t kLoad = 1, kDelete = 2, kReplace = 3;
constexpr uint8_t kAdd = 1, kColorChange = 3;
constexpr uint8_t kInsert = 1, kRowDelete = 2, kChange = 3, kAppend = 4, kReplaceAll = 5;

class YarnArrangeUndoTest : public YarnFilesTest {
protected:
    void TearDown() override {
        EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(" ").toStdString();
    }

    QStringList TempFiles() const { return QDir(TempDir).entryList(QDir::Files); }
};

YarnArrayRow Row(int code, double density = 10.0) {
    YarnArrayRow row;
    row.YarnCode = uint8_t(code);
    row.DensityPerInch = density;
    row.StripeWidth = 0.25;
    row.ThreadCount = 4;
    return row;
}

// The Undo command of the editor, as the arrangement expects to be driven.
void UndoCommand(TYarnArrange& arrange, bool redo = false) {
    ASSERT_TRUE(redo ? arrange.CanRedo() : arrange.CanUndo());
    const int operation = redo ? arrange.RedoOperation() : arrange.UndoOperation();
    const uint8_t kind = redo ? arrange.RedoKind() : arrange.UndoKind();
    int slot = -1, colorway = -1, index = -1, number = -1;
    QString name;
    switch (operation) {
    case 1:
    case 3:
        ASSERT_EQ(redo ? arrange.RedoSlot(slot, name) : arrange.UndoSlot(slot, name), 0u);
        if (name.isEmpty()) arrange.ClearSlot(slot);
        break;
    case 2:
        if (kind == kColorChange) {
            redo ? arrange.RedoColor(slot, colorway, index, number)
                 : arrange.UndoColor(slot, colorway, index, number);
        } else {
            redo ? arrange.RedoColorway(kind, slot, colorway)
                 : arrange.UndoColorway(kind, slot, colorway);
            // Undoing an addition and redoing a deletion leave the colourway
            // to the caller to delete.
            if ((kind == kAdd) != redo) arrange.DeleteColorway(slot, colorway);
        }
        break;
    case 4:
        redo ? arrange.RedoRowSide() : arrange.UndoRowSide();
        redo ? arrange.RedoRows() : arrange.UndoRows();
        break;
    default:
        FAIL() << operation;
    }
}

} // namespace

TEST_F(YarnArrangeUndoTest, LoadingIntoAnEmptySlotIsUndoneAndRedone) {
    TYarnArrange arrange;
    ASSERT_EQ(arrange.RecordSlotUndo(3, kLoad), 0u);
    EXPECT_EQ(arrange.UndoOperation(), 1);
    EXPECT_EQ(arrange.UndoKind(), kLoad);
    EXPECT_TRUE(TempFiles().isEmpty()); // an empty slot needs no snapshot
    ASSERT_EQ(arrange.LoadSlotYarn(plied_, 3, 300), 0u);
    arrange.Slots[3].Colorways[0]->at(2).ColorNumber = 77;

    int slot = -1;
    QString name = "x";
    ASSERT_EQ(arrange.UndoSlot(slot, name), 0u);
    EXPECT_EQ(slot, 3);
    EXPECT_TRUE(name.isEmpty());
    EXPECT_EQ(TempFiles().size(), 1); // the loaded yarn, kept by the redo record
    arrange.ClearSlot(slot);
    EXPECT_EQ(arrange.YarnCount, 0);
    EXPECT_FALSE(arrange.CanUndo());
    EXPECT_EQ(arrange.RedoOperation(), 1);

    ASSERT_EQ(arrange.RedoSlot(slot, name), 0u);
    EXPECT_FALSE(name.isEmpty());
    EXPECT_FALSE(QFile::exists(name)); // read back and deleted
    ASSERT_TRUE(arrange.Slots[3].HasYarn());
    EXPECT_EQ(arrange.Slots[3].Yarn->Name, plied_);
    EXPECT_EQ(arrange.Slots[3].Colorways[0]->at(2).ColorNumber, 77);
    EXPECT_DOUBLE_EQ(arrange.Slots[3].FullDensity, 300.0 / arrange.Slots[3].Yarn->Thickness);
    EXPECT_EQ(arrange.YarnCount, 1);
    EXPECT_TRUE(arrange.CanUndo());
    EXPECT_TRUE(TempFiles().isEmpty());
}

TEST_F(YarnArrangeUndoTest, DeletingAUsedYarnWithItsRowsIsUndoneAndRedone) {
    TYarnArrange arrange;
    ASSERT_EQ(arrange.LoadSlotYarn(dyed_, 1, 300), 0u);
    arrange.Slots[1].DyeColor = 0x112233;
    arrange.Rows[kWarpSide] = {Row(9), Row(0), Row(10)};
    arrange.Rows[kWeftSide] = {Row(9)};
    const TYarnRowList warpBefore = arrange.Rows[kWarpSide];

    // The deletion: the slot's yarn and the rows naming it.
    ASSERT_EQ(arrange.RecordSlotUndo(1, kDelete), 0u);
    EXPECT_EQ(arrange.UndoOperation(), 3);
    arrange.ClearSlot(1);
    arrange.Rows[kWarpSide] = {Row(0)};
    arrange.Rows[kWeftSide].clear();

    UndoCommand(arrange);
    ASSERT_TRUE(arrange.Slots[1].HasYarn());
    EXPECT_EQ(arrange.Slots[1].DyeColor, 0x112233);
    EXPECT_EQ(arrange.Rows[kWarpSide], warpBefore);
    EXPECT_EQ(arrange.Rows[kWeftSide], TYarnRowList{Row(9)});
    EXPECT_EQ(arrange.YarnCount, 1);

    // Redo: the slot empties again; the warp gets the rows it had after the
    // deletion, the weft (empty then) keeps its rows.
    UndoCommand(arrange, true);
    EXPECT_FALSE(arrange.Slots[1].HasYarn());
    EXPECT_EQ(arrange.Rows[kWarpSide], TYarnRowList{Row(0)});
    EXPECT_EQ(arrange.Rows[kWeftSide], TYarnRowList{Row(9)});
    EXPECT_EQ(arrange.YarnCount, 0);
}

TEST_F(YarnArrangeUndoTest, ReplacingAYarnSwapsTheSnapshots) {
    TYarnArrange arrange;
    ASSERT_EQ(arrange.LoadSlotYarn(plied_, 0, 300), 0u);
    ASSERT_EQ(arrange.RecordSlotUndo(0, kReplace), 0u);
    EXPECT_EQ(arrange.UndoOperation(), 1); // no rows use the slot
    EXPECT_EQ(TempFiles().size(), 1);
    arrange.ClearSlot(0);
    ASSERT_EQ(arrange.LoadSlotYarn(dyed_, 0, 300), 0u);
    for (int round = 0; round < 3; ++round) {
        UndoCommand(arrange);
        EXPECT_EQ(arrange.Slots[0].Yarn->Dyed, 0);
        UndoCommand(arrange, true);
        EXPECT_EQ(arrange.Slots[0].Yarn->Dyed, 1);
        EXPECT_EQ(arrange.YarnCount, 1);
        EXPECT_EQ(TempFiles().size(), 1);
    }
}

TEST_F(YarnArrangeUndoTest, ColourwaysAndColoursKeepTheirNumbers) {
    TYarnArrange arrange;
    ASSERT_EQ(arrange.LoadSlotYarn(plied_, 2, 300), 0u);

    // Adding colourway 4: undo leaves the deletion to the caller; redo
    // brings it back with the numbers it had when it was undone.
    arrange.RecordColorwayUndo(2, 4, kAdd);
    arrange.AddColorway(2, 4);
    for (int i = 0; i < 5; ++i)
        arrange.Slots[2].Colorways[4]->at(size_t(i)).ColorNumber = 40 + i;
    UndoCommand(arrange);
    EXPECT_FALSE(arrange.Slots[2].HasColorway(4));
    UndoCommand(arrange, true);
    ASSERT_TRUE(arrange.Slots[2].HasColorway(4));
    EXPECT_EQ(arrange.Slots[2].Colorways[4]->at(3).ColorNumber, 43);

    // Deleting it: undo recreates it with its numbers.
    arrange.RecordColorwayUndo(2, 4, kDelete);
    arrange.DeleteColorway(2, 4);
    int slot = -1, colorway = -1;
    arrange.UndoColorway(kDelete, slot, colorway);
    EXPECT_EQ(slot, 2);
    EXPECT_EQ(colorway, 4);
    ASSERT_TRUE(arrange.Slots[2].HasColorway(4));
    EXPECT_EQ(arrange.Slots[2].Colorways[4]->at(4).ColorNumber, 44);
    arrange.RedoColorway(kDelete, slot, colorway);
    EXPECT_TRUE(arrange.Slots[2].HasColorway(4)); // the caller deletes it
    arrange.DeleteColorway(2, 4);

    // One colour: the saved number comes back, the present one is kept.
    arrange.Slots[2].Colorways[0]->at(1).ColorNumber = 12;
    arrange.RecordColorUndo(2, 0, 1, kColorChange);
    arrange.Slots[2].Colorways[0]->at(1).ColorNumber = 99;
    int index = -1, number = -1;
    arrange.UndoColor(slot, colorway, index, number);
    EXPECT_EQ(std::tie(slot, colorway, index, number), std::tuple(2, 0, 1, 12));
    arrange.Slots[2].Colorways[0]->at(1).ColorNumber = number;
    arrange.RedoColor(slot, colorway, index, number);
    EXPECT_EQ(number, 99);

    // A colourway record applied under another kind is dropped.
    arrange.RecordColorwayUndo(2, 0, kDelete);
    const int before = arrange.Undo->UndoCount();
    arrange.UndoColorway(7, slot, colorway);
    EXPECT_EQ(arrange.Undo->UndoCount(), before - 1);
    EXPECT_FALSE(arrange.CanRedo());
}

TEST_F(YarnArrangeUndoTest, RowEditsAreUndoneAndRedone) {
    TYarnArrange arrange;
    arrange.Rows[kWeftSide] = {Row(1), Row(2), Row(3)};
    const TYarnRowList start = arrange.Rows[kWeftSide];

    // Insert, append and delete.
    arrange.RecordRowUndo(kInsert, kWeftSide, 1);
    arrange.InsertRow(1, kWeftSide);
    arrange.GetRow(1, kWeftSide)->YarnCode = 20;
    arrange.RecordRowUndo(kAppend, kWeftSide, 4);
    arrange.AddRow(21, kWeftSide);
    arrange.RecordRowUndo(kRowDelete, kWeftSide, 0);
    arrange.DeleteRow(0, kWeftSide);
    const TYarnRowList edited = arrange.Rows[kWeftSide];
    for (int i = 0; i < 3; ++i)
        UndoCommand(arrange);
    EXPECT_EQ(arrange.Rows[kWeftSide], start);
    for (int i = 0; i < 3; ++i)
        UndoCommand(arrange, true);
    EXPECT_EQ(arrange.Rows[kWeftSide], edited);

    // The whole side replaced.
    arrange.RecordRowListUndo(kReplaceAll, kWeftSide);
    arrange.Rows[kWeftSide] = {Row(5)};
    UndoCommand(arrange);
    EXPECT_EQ(arrange.Rows[kWeftSide], edited);
    UndoCommand(arrange, true);
    EXPECT_EQ(arrange.Rows[kWeftSide], TYarnRowList{Row(5)});
    EXPECT_TRUE(arrange.Rows[kWarpSide].empty());
}

TEST_F(YarnArrangeUndoTest, OneFieldOfARowIsExchanged) {
    struct Case {
        int field;
        void (*edit)(YarnArrayRow&);
    } cases[] = {
        {1, [](YarnArrayRow& r) { r.YarnCode = 64; }},
        {2, [](YarnArrayRow& r) { r.RepeatMode = rmCenter; }},
        {3, [](YarnArrayRow& r) { r.RepeatCount = 9; }},
        {4, [](YarnArrayRow& r) { r.SuckerStripe = 1; }},
        {5,
         [](YarnArrayRow& r) {
             r.StripeWidth = 3;
             r.ThreadCount = 77;
             r.DensityPerInch = 1.5;
         }},
    };
    for (const Case& c : cases) {
        TYarnArrange arrange;
        YarnArrayRow original = Row(60);
        original.Spare = 8;
        arrange.Rows[kWarpSide] = {Row(1), original};
        arrange.RecordRowValueUndo(kChange, kWarpSide, 1, c.field);
        c.edit(arrange.Rows[kWarpSide][1]);
        const YarnArrayRow edited = arrange.Rows[kWarpSide][1];
        UndoCommand(arrange);
        EXPECT_EQ(arrange.Rows[kWarpSide][1], original) << c.field;
        UndoCommand(arrange, true);
        EXPECT_EQ(arrange.Rows[kWarpSide][1], edited) << c.field;
    }
}

TEST_F(YarnArrangeUndoTest, DensitiesFitOnlyTheRowsTheyWereTakenFrom) {
    TYarnArrange arrange;
    arrange.Rows[kWarpSide] = {Row(1, 10), Row(2, 20)};
    arrange.RecordRowValueUndo(kChange, kWarpSide, 0, 6);
    arrange.Rows[kWarpSide][0].DensityPerInch = 11;
    arrange.Rows[kWarpSide][1].DensityPerInch = 21;
    UndoCommand(arrange);
    EXPECT_EQ(arrange.Rows[kWarpSide][1].DensityPerInch, 20);
    UndoCommand(arrange, true);
    EXPECT_EQ(arrange.Rows[kWarpSide][0].DensityPerInch, 11);

    // A side that has gained a row since: nothing changes, the record moves.
    arrange.AddRow(3, kWarpSide);
    arrange.UndoRows();
    EXPECT_EQ(arrange.Rows[kWarpSide][0].DensityPerInch, 11);
    EXPECT_FALSE(arrange.CanUndo());
    EXPECT_TRUE(arrange.CanRedo());
}

TEST_F(YarnArrangeUndoTest, RowSideLeavesTheListsAsTheyWere) {
    TYarnArrange arrange;
    arrange.Rows[kWeftSide] = {Row(1)};
    arrange.RecordRowUndo(kInsert, kWarpSide, 0);
    arrange.RecordRowUndo(kRowDelete, kWeftSide, 0);
    EXPECT_EQ(arrange.UndoRowSide(), kWeftSide);
    EXPECT_EQ(arrange.UndoRowSide(), kWeftSide);
    EXPECT_EQ(arrange.Undo->UndoCount(), 2);
    EXPECT_EQ(arrange.UndoKind(), kRowDelete);
    arrange.UndoRows();
    EXPECT_EQ(arrange.RedoRowSide(), kWeftSide);
    EXPECT_EQ(arrange.UndoRowSide(), kWarpSide);
}

TEST_F(YarnArrangeUndoTest, NoSnapshotFileOutlivesItsRecord) {
    {
        TYarnArrange arrange;
        ASSERT_EQ(arrange.LoadSlotYarn(plied_, 0, 300), 0u);
        ASSERT_EQ(arrange.LoadSlotYarn(dyed_, 1, 300), 0u);
        ASSERT_EQ(arrange.RecordSlotUndo(0, kDelete), 0u);
        ASSERT_EQ(arrange.RecordSlotUndo(1, kDelete), 0u);
        EXPECT_EQ(TempFiles().size(), 2);
        UndoCommand(arrange); // slot 1 snapshot read back; slot 1 saved for redo
        EXPECT_EQ(TempFiles().size(), 2);
        // A new edit clears the redo list and its snapshot.
        arrange.RecordRowUndo(kAppend, kWarpSide, 0);
        EXPECT_EQ(TempFiles().size(), 1);
        arrange.ClearUndo();
        EXPECT_TRUE(TempFiles().isEmpty());
        ASSERT_EQ(arrange.RecordSlotUndo(0, kDelete), 0u);
        EXPECT_EQ(TempFiles().size(), 1);
    }
    // The arrangement's destruction takes the last one.
    EXPECT_TRUE(TempFiles().isEmpty());
}

TEST_F(YarnArrangeUndoTest, AnUnwrittenSnapshotKeepsItsPlaceInTheHistory) {
    const struct {
        const char* what;
        bool replace;    // the edit loads another yarn (else it leaves the slot empty)
        bool folderBack; // the temporary folder works again before the Undo
        bool rowsUse;    // warp rows use the slot, so the record keeps row copies
    } cases[] = {
        {"delete, folder still unusable, used slot", false, false, true},
        {"replace, folder still unusable", true, false, false},
        {"replace, folder usable again, used slot", true, true, true},
        {"delete, folder usable again", false, true, false},
    };
    const QString tempDir = TempDir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            TYarnArrange arrange;
            ASSERT_EQ(arrange.LoadSlotYarn(plied_, 0, 300), 0u);
            if (c.rowsUse) arrange.Rows[kWarpSide] = {Row(1), Row(2)};
            // An older, unrelated step.
            arrange.RecordRowUndo(kAppend, kWeftSide, 0);
            arrange.Rows[kWeftSide].push_back(Row(0));

            // No snapshot file can be made: the failure is returned, yet the
            // record is there.
            TempDir = dir_.filePath("missing/folder");
            EXPECT_NE(arrange.RecordSlotUndo(0, c.replace ? kReplace : kDelete), 0u);
            EXPECT_EQ(arrange.Undo->UndoCount(), 2);
            EXPECT_EQ(arrange.UndoOperation(), c.rowsUse ? 3 : 1);
            arrange.ClearSlot(0);
            if (c.replace) {
                ASSERT_EQ(arrange.LoadSlotYarn(dyed_, 0, 300), 0u);
            }
            if (c.rowsUse) arrange.Rows[kWarpSide] = {Row(0)};
            if (c.folderBack) TempDir = tempDir;

            auto expectEdited = [&] {
                ASSERT_EQ(arrange.Slots[0].HasYarn(), c.replace);
                if (c.replace) {
                    EXPECT_EQ(arrange.Slots[0].Yarn->Dyed, 1);
                }
                EXPECT_EQ(arrange.YarnCount, c.replace ? 1 : 0);
                if (c.rowsUse) {
                    EXPECT_EQ(arrange.Rows[kWarpSide], TYarnRowList{Row(0)});
                }
            };

            // Undo reads nothing and leaves the slot (and the rows) as they are,
            // but names the snapshot, so the caller does not empty the slot.
            int slot = -1;
            QString name;
            EXPECT_EQ(arrange.UndoSlot(slot, name), 0x40000101u);
            EXPECT_EQ(slot, 0);
            EXPECT_FALSE(name.isEmpty());
            expectEdited();
            EXPECT_TRUE(arrange.CanRedo());

            // The next Undo takes the step before.
            ASSERT_EQ(arrange.UndoOperation(), 4);
            UndoCommand(arrange);
            EXPECT_TRUE(arrange.Rows[kWeftSide].empty());
            EXPECT_FALSE(arrange.CanUndo());

            // Redo both: the slot still ends as the edit left it.
            UndoCommand(arrange, true);
            EXPECT_EQ(arrange.Rows[kWeftSide], TYarnRowList{Row(0)});
            ASSERT_EQ(arrange.RedoOperation(), c.rowsUse ? 3 : 1);
            std::ignore = arrange.RedoSlot(slot, name);
            if (name.isEmpty()) arrange.ClearSlot(slot);
            expectEdited();
            EXPECT_FALSE(arrange.CanRedo());
            TempDir = tempDir;
        }
        EXPECT_TRUE(TempFiles().isEmpty());
    }
}

TEST_F(YarnArrangeUndoTest, AFailedSnapshotLosesNoState) {
    TYarnArrange arrange;
    ASSERT_EQ(arrange.LoadSlotYarn(plied_, 0, 300), 0u);
    const QString tempDir = TempDir;

    // Undo cannot save the present slot: the record and the slot stay.
    ASSERT_EQ(arrange.RecordSlotUndo(0, kReplace), 0u);
    arrange.ClearSlot(0);
    ASSERT_EQ(arrange.LoadSlotYarn(dyed_, 0, 300), 0u);
    TempDir = dir_.filePath("missing/folder");
    int slot = -1;
    QString name;
    EXPECT_NE(arrange.UndoSlot(slot, name), 0u);
    TempDir = tempDir;
    EXPECT_EQ(arrange.Slots[0].Yarn->Dyed, 1);
    EXPECT_EQ(arrange.Undo->UndoCount(), 1);
    EXPECT_FALSE(arrange.CanRedo());
    EXPECT_EQ(TempFiles().size(), 1);

    // A snapshot that cannot be read back: the slot stays as it is, the file
    // is deleted, and the record now holds the present slot.
    const QString snapshot = QDir(TempDir).filePath(TempFiles().front());
    QFile file(snapshot);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("PT");
    file.close();
    EXPECT_EQ(arrange.UndoSlot(slot, name), 0x40000104u);
    EXPECT_EQ(name, snapshot);
    EXPECT_FALSE(QFile::exists(snapshot));
    ASSERT_TRUE(arrange.Slots[0].HasYarn());
    EXPECT_EQ(arrange.Slots[0].Yarn->Dyed, 1);
    EXPECT_EQ(arrange.YarnCount, 1);
    UndoCommand(arrange, true);
    EXPECT_EQ(arrange.Slots[0].Yarn->Dyed, 1);
    EXPECT_EQ(arrange.YarnCount, 1);
}
