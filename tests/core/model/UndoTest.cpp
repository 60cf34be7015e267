/*
 * Exercises an undo history made of two stacks, the records kept on them, and the snapshot files
 * those records own. The fixture points the global TempDir at a private folder, so counting the
 * files there shows whether a record, a stack or a failed read or write has left one behind. Most
 * tests fill a record through its setters and read it back into variables preset to recognisable
 * values, which tells "left alone" apart from "overwritten". The grid tests copy bitmap cells into
 * a record and restore them into bitmaps of other contents or sizes.
 */
#include "Undo.h"

#include "Configuration.h"
#include "MorvatBitmap.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A private temporary folder for the snapshot files of one test.
class UndoFiles : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // TempDir outlives the test, so its old value is kept for TearDown. Without that, later
        // tests in the same process would try to write into a folder that has been removed.
        saved_ = TempDir;
        TempDir = dir_.path();
    }
    // Runs before the fixture's members are destroyed, so TempDir no longer names the folder when
    // dir_ deletes it.
    void TearDown() override { TempDir = saved_; }
    QStringList Files() const { return QDir(dir_.path()).entryList(QDir::Files); }
    // A snapshot file holding text, made as the owners make them.
    QString Snapshot(const QByteArray& text) {
        QString name;
        // EXPECT is used because a fatal assertion cannot stand in a function that returns a
        // value. A short write makes the callback return 1, which then fails the comparison with
        // 0.
        EXPECT_EQ(WriteUndoSnapshot(
                      [&](QIODevice& d) { return d.write(text) == text.size() ? 0u : 1u; }, name),
                  0u);
        return name;
    }
    // Removes the folder and whatever is still in it when the fixture goes, so a failed test
    // leaves no snapshots on disk.
    QTemporaryDir dir_;
    QString saved_;
};

// An 8-bit bitmap whose stored rows are the given byte rows.
void FillBitmap(TMorvatBitmap& b, const std::vector<std::vector<uint8_t>>& rows) {
    // The width comes from the first row alone, so rows must not be empty and its rows must all
    // have the same length; the copy below writes each row at its own length.
    ASSERT_TRUE(b.Create(int32_t(rows[0].size()), int32_t(rows.size()), 8, nullptr));
    for (size_t y = 0; y < rows.size(); ++y)
        std::copy(rows[y].begin(), rows[y].end(), b.ScanLine(int32_t(y)));
}

// Reads one byte per cell, so it suits 8-bit bitmaps only. Each row stops at Width, which leaves
// out padding bytes at the end of a stored row.
std::vector<std::vector<uint8_t>> Rows(const TMorvatBitmap& b) {
    std::vector<std::vector<uint8_t>> rows;
    for (int32_t y = 0; y < b.Height; ++y)
        rows.emplace_back(b.ScanLine(y), b.ScanLine(y) + b.Width);
    return rows;
}

TextureArrayRow TRow(int32_t no, int32_t repeats, int32_t ends) {
    return TextureArrayRow{no, repeats, ends};
}

YarnArrayRow YRow(uint8_t code, int32_t threads) {
    YarnArrayRow r;
    r.YarnCode = code;
    r.ThreadCount = threads;
    // Agrees with the density of ten threads to the inch: 12 threads give a width of 1.2.
    r.StripeWidth = threads / 10.0;
    r.DensityPerInch = 10.0;
    return r;
}

// ---------------------------------------------------------------------------
// The two stacks

TEST(UndoStacks, NewHistoryIsEmpty) {
    TUndo undo(kTextureArrangeUndoOwner);
    EXPECT_EQ(undo.OwnerKind, 3);
    EXPECT_FALSE(undo.CanUndo());
    EXPECT_FALSE(undo.CanRedo());
    // An empty stack answers 0 for kind and operation and a null record when popped, so a caller
    // may ask without testing CanUndo or CanRedo first.
    EXPECT_EQ(undo.UndoKind(), 0);
    EXPECT_EQ(undo.RedoKind(), 0);
    EXPECT_EQ(undo.UndoOperation(), 0);
    EXPECT_EQ(undo.RedoOperation(), 0);
    EXPECT_EQ(undo.PopUndo(), nullptr);
    EXPECT_EQ(undo.PopRedo(), nullptr);
}

TEST(UndoStacks, LastPushedComesFirstAndTopIsReported) {
    TUndo undo(kYarnArrangeUndoOwner);
    std::vector<TUndoData*> pushed;
    for (int i = 0; i < 3; ++i) {
        // Record i has operation 2 + i and kind 10 + i, so the last one pushed, i = 2, must report
        // operation 4 and kind 12.
        auto r = std::make_unique<TTextureArrangeUndoData>(int8_t(2 + i), uint8_t(10 + i));
        // The history takes ownership, so only the address is remembered here. It stays valid
        // because the records move between the stacks and are not destroyed.
        pushed.push_back(r.get());
        undo.PushUndo(std::move(r));
    }
    EXPECT_EQ(undo.UndoKind(), 12);
    EXPECT_EQ(undo.UndoOperation(), 4);
    for (int i = 2; i >= 0; --i) {
        EXPECT_EQ(undo.UndoCount(), i + 1);
        std::unique_ptr<TUndoData> r = undo.PopUndo();
        EXPECT_EQ(r.get(), pushed[size_t(i)]);
        // Popping hands the record over and pushing it on to the other stack reverses the order:
        // records 2, 1, 0 go over in turn, which leaves record 0 on top with kind 10 and operation
        // 2.
        undo.PushRedo(std::move(r));
    }
    EXPECT_EQ(undo.UndoCount(), 0);
    EXPECT_EQ(undo.RedoCount(), 3);
    // The redo stack now has the first record on top.
    EXPECT_EQ(undo.RedoKind(), 10);
    EXPECT_EQ(undo.RedoOperation(), 2);
    // A drawing record always answers operation 1.
    undo.PushUndo(std::make_unique<TTextureDrawingUndoData>(0));
    EXPECT_EQ(undo.UndoOperation(), 1);
}

TEST_F(UndoFiles, ClearingAndDestroyingTheHistoryDeletesItsFiles) {
    {
        // The inner scope ends the life of the history before the last check, so the files still
        // owned by the undo stack must be deleted by its destruction.
        TUndo undo(kTextureArrangeUndoOwner);
        for (int i = 0; i < 3; ++i) {
            auto r = std::make_unique<TTextureArrangeUndoData>(3, 2);
            r->SetFile(i, Snapshot("slot"));
            undo.PushUndo(std::move(r));
        }
        auto y = std::make_unique<TYarnArrangeUndoData>(1, 1);
        y->SetFile(0, Snapshot("yarn"));
        undo.PushRedo(std::move(y));
        // Three weave records and one yarn record own one file each. Clearing the redo stack takes
        // only the yarn file, and the undo stack keeps its three.
        EXPECT_EQ(Files().size(), 4);
        undo.ClearRedo();
        EXPECT_EQ(Files().size(), 3);
        EXPECT_EQ(undo.UndoCount(), 3);
    }
    EXPECT_TRUE(Files().isEmpty());
}

// ---------------------------------------------------------------------------
// Files owned by records

TEST_F(UndoFiles, SnapshotIsMadeInTheTemporaryFolderAndReadBackOnce) {
    const QString name = Snapshot("abc");
    ASSERT_FALSE(name.isEmpty());
    // absolutePath leaves out the file name, so this compares the folder that holds the snapshot
    // with the private folder.
    EXPECT_EQ(QFileInfo(name).absolutePath(), QFileInfo(dir_.path()).absoluteFilePath());
    // Readable by this user only.
    EXPECT_FALSE(QFile::permissions(name) & (QFile::ReadOther | QFile::ReadGroup));
    QByteArray read;
    // Reading uses the snapshot up: the callback sees the whole content, and the file is deleted
    // once the call is done.
    EXPECT_EQ(ReadUndoSnapshot(name,
                               [&](QIODevice& d) {
                                   read = d.readAll();
                                   return 0u;
                               }),
              0u);
    EXPECT_EQ(read, "abc");
    EXPECT_TRUE(Files().isEmpty());
    // Gone now: a second read cannot open it.
    EXPECT_EQ(ReadUndoSnapshot(name, [](QIODevice&) { return 0u; }), 0x40000101u);
}

TEST_F(UndoFiles, FailedSnapshotLeavesNoFile) {
    // Preset so that an assignment on the failing path would show; the name may be written only
    // when the snapshot succeeded.
    QString name = "unchanged";
    // The callback's own code must come back unchanged, and the file opened for it must be gone.
    EXPECT_EQ(WriteUndoSnapshot([](QIODevice&) { return 0x40000105u; }, name), 0x40000105u);
    EXPECT_EQ(name, "unchanged");
    EXPECT_TRUE(Files().isEmpty());
    // A snapshot that cannot be read is deleted all the same.
    const QString bad = Snapshot("x");
    EXPECT_EQ(ReadUndoSnapshot(bad, [](QIODevice&) { return 0x40000104u; }), 0x40000104u);
    EXPECT_TRUE(Files().isEmpty());
}

TEST_F(UndoFiles, SnapshotFailsWhenTheFolderIsMissing) {
    // The folder is not created on demand. As the callback reports success, the error must come
    // from making the file itself.
    TempDir = dir_.path() + "/missing";
    QString name;
    EXPECT_EQ(WriteUndoSnapshot([](QIODevice&) { return 0u; }, name), 0x40000100u);
    EXPECT_TRUE(name.isEmpty());
}

TEST_F(UndoFiles, TakenFileIsNoLongerDeletedByTheRecord) {
    const QString kept = Snapshot("kept");
    const QString dropped = Snapshot("dropped");
    {
        TTextureArrangeUndoData t(2, 1);
        t.SetFile(4, kept);
        int32_t index = -1;
        // GetFile passes the file to the caller and clears FileName, so the destructor of t has
        // nothing left to delete. The record y is never asked for its file and therefore deletes
        // it at the end of the scope.
        EXPECT_EQ(t.GetFile(index), kept);
        EXPECT_EQ(index, 4);
        EXPECT_TRUE(t.FileName.isEmpty());

        TYarnArrangeUndoData y(1, 1);
        y.SetFile(2, dropped);
    }
    EXPECT_TRUE(QFile::exists(kept));
    EXPECT_FALSE(QFile::exists(dropped));
    QFile::remove(kept);
}

TEST_F(UndoFiles, GivingARecordAnotherFileDeletesTheOneItOwned) {
    const QString first = Snapshot("1"), second = Snapshot("2");
    TTextureArrangeUndoData t(3, 2);
    t.SetFile(0, first);
    // Taking a new file through either setter deletes the one owned before, since no other record
    // would do so.
    t.SetFileAndRows(0, second, {TRow(1, 1, 8)});
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_TRUE(QFile::exists(second));
    // The same name again keeps it.
    t.SetFile(1, second);
    // Deleting the old file without comparing names would destroy the very file being handed in.
    // Only the index changes here, from 0 to 1.
    EXPECT_TRUE(QFile::exists(second));

    const QString third = Snapshot("3"), fourth = Snapshot("4");
    TYarnArrangeUndoData y(3, 2);
    y.SetFile(0, third);
    // Null lists mean that no rows are given for either side; the exchange of the file does not
    // depend on them.
    y.SetFileAndRows(0, fourth, nullptr, nullptr);
    EXPECT_FALSE(QFile::exists(third));
}

TEST(UndoYarnArrange, FileAndRowsMoveOutOnlyForOperationThree) {
    const TYarnRowList warp = {YRow(1, 10), YRow(9, 20)};
    const TYarnRowList weft = {YRow(2, 30)};
    // Both operations get the same calls, so any difference in the result comes from the operation
    // alone.
    for (int8_t operation : {int8_t(1), int8_t(3)}) {
        TYarnArrangeUndoData r(operation, 2);
        r.SetFileAndRows(5, "", &warp, &weft);
        // These yarn codes occur in neither warp nor weft, and the list lengths differ from the
        // saved ones where it matters, so rows left in place cannot be mistaken for rows moved in.
        TYarnRowList ownWarp = {YRow(17, 1)}, ownWeft = {YRow(18, 2), YRow(19, 3)};
        int32_t slot = -1;
        EXPECT_TRUE(r.GetFileAndRows(ownWarp, ownWeft, slot).isEmpty());
        // The slot is reported for both operations, even when no rows are handed over.
        EXPECT_EQ(slot, 5);
        if (operation == 1) {
            EXPECT_EQ(ownWarp.size(), 1u);
            EXPECT_EQ(ownWeft.size(), 2u);
        } else {
            // The saved rows replace the caller's and are moved out, so a second call would find
            // the record's lists empty.
            EXPECT_EQ(ownWarp, warp);
            EXPECT_EQ(ownWeft, weft);
            EXPECT_TRUE(r.WarpRows.empty());
            EXPECT_TRUE(r.WeftRows.empty());
        }
    }
    // A side without copies keeps the given rows.
    TYarnArrangeUndoData r(3, 1);
    r.SetFileAndRows(0, "", &warp, nullptr);
    TYarnRowList ownWarp, ownWeft = {YRow(3, 3)};
    int32_t slot;
    r.GetFileAndRows(ownWarp, ownWeft, slot);
    EXPECT_EQ(ownWarp, warp);
    EXPECT_EQ(ownWeft.size(), 1u);
}

TEST(UndoYarnArrange, ColourNumbersAreKeptByOperationTwoOnly) {
    TYarnArrangeUndoData fresh(2, 1);
    // -1 marks an index, colourway or colour that has not been set yet, while the colour count
    // starts at 1.
    EXPECT_EQ(fresh.Index, -1);
    EXPECT_EQ(fresh.Colorway, -1);
    EXPECT_EQ(fresh.ColorIndex, -1);
    EXPECT_EQ(fresh.ColorCount, 1);

    const std::vector<int32_t> numbers = {7, 8, 9};
    TYarnArrangeUndoData way(2, 2);
    // The count is taken from the length of the list, here 3. ColorIndex stays at -1, since the
    // record is about a whole colourway and not one colour.
    way.SetColorway(3, 1, numbers);
    int32_t slot, colorway, count;
    std::vector<int32_t> out;
    way.GetColorway(slot, colorway, count, out);
    EXPECT_EQ(slot, 3);
    EXPECT_EQ(colorway, 1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(out, numbers);
    EXPECT_EQ(way.ColorIndex, -1);
    // A colourway that no longer exists gives an empty set back.
    way.SetColorway(3, 1, {});
    way.GetColorway(slot, colorway, count, out);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(out.empty());

    TYarnArrangeUndoData color(2, 3);
    // Slot 1, colourway 2, colour 4 of 6, with the number 42.
    color.SetColor(1, 2, 4, 6, 42);
    int32_t index, number = -5;
    color.GetColor(slot, colorway, index, count, number);
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(colorway, 2);
    EXPECT_EQ(index, 4);
    EXPECT_EQ(count, 6);
    EXPECT_EQ(number, 42);
    // A file replaces the numbers.
    color.SetFile(1, "");
    EXPECT_TRUE(color.ColorNumbers.empty());

    // Operation 1 keeps no colour numbers, so the getters must leave both presets, -5 and the list
    // holding 1, as they are.
    TYarnArrangeUndoData slotRecord(1, 3);
    slotRecord.SetColor(1, 2, 4, 6, 42);
    slotRecord.SetColorway(0, 0, numbers);
    number = -5;
    slotRecord.GetColor(slot, colorway, index, count, number);
    EXPECT_EQ(number, -5);
    out = {1};
    slotRecord.GetColorway(slot, colorway, count, out);
    EXPECT_EQ(out, std::vector<int32_t>{1});
}

// ---------------------------------------------------------------------------
// Yarn rows

TEST(UndoYarnArray, SetRowsAppendsToTheSideAndGetRowsMovesThem) {
    // The third argument chooses the side: 1 sends the rows to the weft list and leaves the warp
    // list empty.
    TYarnArrayUndoData r(4, 5, 1, 0);
    const TYarnRowList rows = {YRow(1, 4), YRow(2, 6)};
    r.SetRows(rows);
    r.SetRows(rows);
    EXPECT_TRUE(r.WarpRows.empty());
    ASSERT_EQ(r.WeftRows.size(), 4u);
    // Two calls with two rows each give four, so the third is the first row again.
    EXPECT_EQ(r.WeftRows[2], rows[0]);
    TYarnRowList own = {YRow(9, 9)};
    r.GetRows(own);
    // The row already in the list is replaced and not added to: four rows come back, not five.
    EXPECT_EQ(own.size(), 4u);
    EXPECT_TRUE(r.WeftRows.empty());
    // Nothing kept: the given list is emptied.
    r.GetRows(own);
    EXPECT_TRUE(own.empty());
}

TEST(UndoYarnArray, RowChangeKeepsWhatTheActionNames) {
    YarnArrayRow row = YRow(0x85, 12); // a code above 127 shows the signed reading
    row.RepeatMode = 2;
    row.RepeatCount = 7;
    row.SuckerStripe = 1;
    struct Case {
        int8_t action;
        int32_t value;
    };
    // Each action picks one field: 1 the yarn code, 2 the repeat mode, 3 the repeat count and 4
    // the sucker stripe. Action 6 picks none and gives 0. The code is read as a signed byte, so
    // 0x85, which is 133 in the row, comes back as -123.
    const Case cases[] = {{1, int8_t(0x85)}, {2, 2}, {3, 7}, {4, 1}, {6, 0}};
    for (const Case& c : cases) {
        TYarnArrayUndoData r(4, 3, 0, c.action);
        r.SetRowChange(3, row);
        int32_t index = -1;
        EXPECT_EQ(r.GetValue(index), c.value) << int(c.action);
        EXPECT_EQ(index, 3);
        EXPECT_FALSE(r.RowCopy.has_value());
        // Actions other than 0 and 5 write nothing into a row.
        YarnArrayRow untouched = YRow(4, 4);
        const YarnArrayRow before = untouched;
        EXPECT_EQ(r.GetRowChange(&untouched), 3);
        EXPECT_EQ(untouched, before);
    }
    for (int8_t action : {int8_t(0), int8_t(5)}) {
        TYarnArrayUndoData r(4, 2, 0, action);
        // Action 5 has its row copy from construction on, action 0 only once SetRowChange has run.
        // After that both behave alike.
        EXPECT_EQ(r.RowCopy.has_value(), action == 5);
        r.SetRowChange(1, row);
        YarnArrayRow out;
        // These two fields are not restored: the target keeps its own 0x11 and 0x22 while the
        // other fields come from the saved row.
        out.Spare = 0x11;
        out.Reserved = 0x22;
        EXPECT_EQ(r.GetRowChange(&out), 1);
        YarnArrayRow expected = row;
        expected.Spare = 0x11;
        expected.Reserved = 0x22;
        EXPECT_EQ(out, expected);
        // A null row is allowed and asks for the index alone.
        EXPECT_EQ(r.GetRowChange(nullptr), 1);
        // Moving the record to another index drops the copy, which belonged to the row at the old
        // one.
        r.SetIndex(2);
        EXPECT_FALSE(r.RowCopy.has_value());
    }
}

TEST(UndoYarnArray, DensitiesComeBackWithTheirCount) {
    TYarnArrayUndoData r(4, 3, 0, 6);
    std::vector<double> out = {1.0};
    // Without saved densities the answer is 0 and the caller's list stays untouched.
    EXPECT_EQ(r.GetDensities(out), 0);
    EXPECT_EQ(out, std::vector<double>{1.0});
    const std::vector<double> d = {10.5, 20.25, 30};
    r.SetDensities(d);
    // Once densities are set, their number also serves as the record's index.
    EXPECT_EQ(r.GetIndex(), 3);
    EXPECT_EQ(r.GetDensities(out), 3);
    EXPECT_EQ(out, d);
    r.SetValue(4, 99);
    int32_t index;
    EXPECT_EQ(r.GetValue(index), 99);
    EXPECT_EQ(index, 4);
}

// ---------------------------------------------------------------------------
// Weave array rows

TEST(UndoTextureArrange, RowsAndRowCopy) {
    TTextureArrangeUndoData r(4, 3);
    EXPECT_EQ(r.GetOperation(), 4);
    EXPECT_EQ(r.GetKind(), 3);
    r.SetRowChange(2, TRow(3, 2, 16));
    TextureArrayRow out;
    EXPECT_EQ(r.GetRowChange(out), 2);
    EXPECT_EQ(out, TRow(3, 2, 16));
    r.SetIndex(5);
    out = TRow(9, 9, 9);
    // SetIndex has dropped the copy, so only the new index is returned and the nines stay in
    // place.
    EXPECT_EQ(r.GetRowChange(out), 5);
    EXPECT_EQ(out, TRow(9, 9, 9));

    // Copies are appended; taking them replaces the given list and leaves the
    // record's list empty but present.
    const TTextureRowList rows = {TRow(1, 1, 8), TRow(2, 3, 18)};
    r.SetFileAndRows(0, "", rows);
    r.SetFileAndRows(0, "", rows);
    TTextureRowList own = {TRow(5, 5, 5)};
    int32_t index;
    r.GetFileAndRows(own, index);
    ASSERT_EQ(own.size(), 4u);
    EXPECT_EQ(own[3], rows[1]);
    // A list that is present but empty differs from no list at all: the first empties the caller's
    // rows, the second leaves them alone.
    ASSERT_TRUE(r.Rows.has_value());
    EXPECT_TRUE(r.Rows->empty());
    // A record holding an empty list empties the given one too.
    r.GetFileAndRows(own, index);
    EXPECT_TRUE(own.empty());
    // A record without a list leaves the given rows alone.
    TTextureArrangeUndoData bare(2, 1);
    own = rows;
    bare.GetFileAndRows(own, index);
    EXPECT_EQ(own, rows);
}

// ---------------------------------------------------------------------------
// Cell grids

TEST(UndoTextureDrawing, CellsAreSavedAsZeroAndOne) {
    TMorvatBitmap b;
    FillBitmap(b, {{0, 5, 255}, {1, 0, 0}});
    TTextureDrawingUndoData r(0);
    EXPECT_EQ(r.GetMode(), 0);
    EXPECT_EQ(r.GetOperation(), 1);
    ASSERT_TRUE(r.SaveCells(b));
    EXPECT_EQ(r.Ends, 3);
    EXPECT_EQ(r.Picks, 2);
    // The cells lie row by row, three ends to a pick, and each non-zero value has become 1.
    EXPECT_EQ(r.Cells, (std::vector<uint8_t>{0, 1, 1, 1, 0, 0}));

    // Nines cannot come from the record, so a cell that was not written back would stand out. The
    // former 5 and 255 return as 1, because the record keeps no more than set or clear.
    FillBitmap(b, {{9, 9, 9}, {9, 9, 9}});
    ASSERT_TRUE(r.RestoreCells(b));
    EXPECT_EQ(Rows(b), (std::vector<std::vector<uint8_t>>{{0, 1, 1}, {1, 0, 0}}));
}

TEST(UndoTextureDrawing, RestoringIntoAnotherSizeResizesFirst) {
    TMorvatBitmap small, large;
    FillBitmap(small, {{1, 0}, {0, 1}});
    FillBitmap(large, {{7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}});
    TTextureDrawingUndoData r(0);
    ASSERT_TRUE(r.SaveCells(small));
    // The target is 4 by 3 and must shrink to 2 by 2; otherwise sevens would remain around the
    // restored cells.
    ASSERT_TRUE(r.RestoreCells(large));
    EXPECT_EQ(large.Width, 2);
    EXPECT_EQ(large.Height, 2);
    EXPECT_EQ(large.BitsPerPixel, 8);
    EXPECT_EQ(Rows(large), (std::vector<std::vector<uint8_t>>{{1, 0}, {0, 1}}));
}

TEST(UndoTextureDrawing, OtherDepthsAreRefusedAndLeaveTheRecord) {
    TMorvatBitmap good, wide;
    FillBitmap(good, {{1, 1}});
    ASSERT_TRUE(wide.Create(40, 2, 24, nullptr));
    TTextureDrawingUndoData r(0);
    ASSERT_TRUE(r.SaveCells(good));
    // The depth has to be checked before the record is touched, or a refused bitmap would cost it
    // the cells saved earlier.
    EXPECT_FALSE(r.SaveCells(wide));
    EXPECT_EQ(r.Ends, 2);
    EXPECT_EQ(r.Cells, (std::vector<uint8_t>{1, 1}));
    EXPECT_FALSE(r.RestoreCells(wide));
    EXPECT_EQ(wide.Width, 40);
}

TEST(UndoTextureDrawing, LiftingPlanAndThreadingRoundTrip) {
    TMorvatBitmap lift, threading;
    // Three picks of a lifting plan drawn wider than its two shafts.
    FillBitmap(lift, {{1, 0, 9}, {0, 3, 9}, {1, 1, 9}});
    FillBitmap(threading, {{1, 0, 1, 0}, {0, 2, 0, 1}});
    TTextureDrawingUndoData r(3);
    // The threading gives the ends, 4, and the shafts, 2, while the lifting plan gives the picks,
    // 3. Only the first two columns of the plan are kept, so the nines are lost and 3 x 2 = 6
    // cells remain.
    ASSERT_TRUE(r.SaveDetail(lift, threading));
    EXPECT_EQ(r.Ends, 4);
    EXPECT_EQ(r.Picks, 3);
    EXPECT_EQ(r.Shafts, 2);
    EXPECT_EQ(r.Cells, (std::vector<uint8_t>{1, 0, 0, 1, 1, 1}));
    EXPECT_EQ(r.Threading, (std::vector<uint8_t>{1, 0, 1, 0, 0, 1, 0, 1}));

    TMorvatBitmap lift2, threading2;
    FillBitmap(lift2, {{0}});
    FillBitmap(threading2, {{0}});
    // Both targets start as single cells and must be resized. The plan comes back two columns
    // wide, the number of shafts, and not three as it was drawn.
    ASSERT_TRUE(r.RestoreDetail(lift2, threading2));
    EXPECT_EQ(Rows(lift2), (std::vector<std::vector<uint8_t>>{{1, 0}, {0, 1}, {1, 1}}));
    EXPECT_EQ(Rows(threading2), (std::vector<std::vector<uint8_t>>{{1, 0, 1, 0}, {0, 1, 0, 1}}));
}

} // namespace
