/*
 * Keeps up to kMaxTextures weaves in numbered slots, an array of rows that sets bands of those
 * weaves side by side, and in one further slot the pattern that results. Editing the array leaves
 * the pattern alone until it is rebuilt from the rows. Slots and rows travel to and from a stream
 * as one block, whose layout the version selects on reading. Shaft data is derived from the slots
 * on request, for the pattern or for the single weaves. One undo history serves three kinds of
 * step (pattern cells, array rows, added or deleted weaves), and a step applies the top record
 * when it is of its own kind. A recording call belongs before the change it covers, because it
 * copies the state as it then stands.
 */
#include "TextureArrange.h"

#include "BinaryStream.h"
#include "CodePage.h"
#include "ErrorLog.h"
#include "MorvatBitmap.h"
#include "TextureArrangeCanvas.h"

#include <QIODevice>
#include <algorithm>
#include <new>

namespace {

constexpr ErrorCode kOk = 0;
constexpr ErrorCode kNoMemory = 0x40000010;
// Bad content counts as a failed read too: sizes out of range, a refused array row or a pattern
// that would grow too large all end in this code.
constexpr ErrorCode kReadFailed = 0x40000104;
constexpr ErrorCode kWriteFailed = 0x40000105;

// The 8-bit names of the "V10.0" and older forms: 22 bytes, zero-ended.
constexpr int kAnsiNameBytes = 22;
// A stored array row: TextureNo, Repeats, EndCount.
constexpr int64_t kRowBytes = 12;
// Weaves of the oldest forms sit in the slots their mask bits name.
constexpr int kMaskSlots240 = 8;
// Versions 200 to 239 use four mask bits and versions 240 to 249 eight; from 250 on the mask is
// read but does not steer the reading.
constexpr int kMaskSlots200 = 4;

bool ValidSlot(int slot) {
    return slot >= 0 && slot < TTextureArrange::kSlotCount;
}

// Texture numbers in array rows count from 1 while slots count from 0, so number 1 means slot 0.
// This check has to come before a row's number is turned into an index.
bool ValidTextureNo(int32_t textureNo) {
    return textureNo >= 1 && textureNo <= TTextureArrange::kMaxTextures;
}

// A copy of count bytes into a new array; false when memory is short.
bool CopyArray(std::vector<uint8_t>& to, const uint8_t* from, size_t count) {
    try {
        to.assign(from, from + count);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// count bytes read into a new array.
ErrorCode ReadArray(BinaryReader& in, std::vector<uint8_t>& to, int64_t count) {
    // The stream is asked for the bytes before the array is allocated, so a damaged count cannot
    // call for memory that the data could never fill.
    if (!in.Need(count)) return kReadFailed;
    try {
        to.assign(size_t(count), 0);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    return in.Read(to.data(), count) ? kOk : kReadFailed;
}

QString ReadAnsiName(BinaryReader& in) {
    // The whole field is taken even for a short name, which keeps the next field in place. Bytes
    // after the first zero are dropped; a field without a zero is used at full length.
    QByteArray raw = in.Bytes(kAnsiNameBytes);
    const qsizetype end = raw.indexOf('\0');
    if (end >= 0) raw.truncate(end);
    return AnsiToText(raw);
}

// The name in 8-bit text cut to whole characters of at most 21 bytes, then
// zero-filled to the field's 22 bytes.
void WriteAnsiName(BinaryWriter& out, const QString& name) {
    QString text = name;
    QByteArray raw = TextToAnsi(text);
    // Characters are cut from the text and the text converted again, because cutting bytes could
    // split a character that takes two of them. A name of 25 one-byte characters loses four and
    // leaves 21 bytes plus the closing zero. A surrogate pair goes as a whole.
    while (raw.size() > kAnsiNameBytes - 1) {
        const qsizetype n = text.size();
        const bool pair =
            n >= 2 && text.at(n - 1).isLowSurrogate() && text.at(n - 2).isHighSurrogate();
        text.chop(pair ? 2 : 1);
        raw = TextToAnsi(text);
    }
    raw.resize(kAnsiNameBytes, '\0');
    out.Bytes(raw);
}

// Slot record in the form the version selects, into a fresh slot.
ErrorCode ReadChoice(QIODevice& file, int32_t version, TTextureChoice& slot) {
    // The slot is filled field by field and may be half filled when reading fails, so the caller
    // passes a temporary one.
    BinaryReader in(file);
    slot.Category = in.U8();
    slot.SubCategory = in.U8();
    if (version >= kTextureRecordVersion) {
        slot.GroupName = in.Utf16Text();
        slot.TextureName = in.Utf16Text();
    } else {
        slot.GroupName = ReadAnsiName(in);
        slot.TextureName = ReadAnsiName(in);
    }
    const int16_t width = in.I16();
    const int16_t height = in.I16();
    // The old form has neither the flag nor loom data.
    const int32_t hasShafts = version >= 250 ? in.I32() : 0;
    // The shaft count is present only behind a flag that is not 0, just as SaveToFile writes it.
    const int32_t shafts = hasShafts != 0 ? in.I32() : 0;
    if (!in.ok() || width < 0 || height < 0 || shafts < 0 || shafts > kMaxWeaveSize)
        return kReadFailed;
    // The products are formed in 64 bits: with all three sizes at 32767 each array takes
    // 1073676289 bytes, and the three together exceed a signed 32-bit integer.
    const int64_t cellBytes = int64_t(width) * height;
    const int64_t liftBytes = int64_t(height) * shafts;
    const int64_t threadBytes = int64_t(width) * shafts;
    // Everything the sizes promise must be there before anything is allocated.
    if (!in.Need(cellBytes + liftBytes + threadBytes)) return kReadFailed;
    ErrorCode code = ReadArray(in, slot.Cells, cellBytes);
    if (code == kOk && hasShafts != 0) code = ReadArray(in, slot.LiftPlan, liftBytes);
    if (code == kOk && hasShafts != 0) code = ReadArray(in, slot.Threading, threadBytes);
    if (code != kOk) return code;
    slot.Width = width;
    slot.Height = height;
    slot.HasShafts = hasShafts;
    slot.ShaftCount = shafts;
    return kOk;
}

// A record of the earliest program generation: numbers for names.
ErrorCode ReadLegacyChoice(BinaryReader& in, TTextureChoice& slot) {
    slot.Category = in.U8();
    slot.SubCategory = in.U8();
    // Group and weave are single-byte numbers here and become decimal text, so a stored 12 turns
    // into the name "12". Failures are not logged in this function; ReadBlock does that.
    const uint8_t group = in.U8();
    const uint8_t weave = in.U8();
    const int16_t width = in.I16();
    const int16_t height = in.I16();
    if (!in.ok() || width < 0 || height < 0) return kReadFailed;
    const ErrorCode code = ReadArray(in, slot.Cells, int64_t(width) * height);
    if (code != kOk) return code;
    slot.GroupName = QString::number(group);
    slot.TextureName = QString::number(weave);
    slot.Width = width;
    slot.Height = height;
    return kOk;
}

// Loom data of a slot that carries its own: lifting-plan rows widened to
// hold every shaft even when there are more shafts than ends.
bool CopyLoomData(const TTextureChoice& slot, TextureShaftData& entry) {
    try {
        const int32_t width = slot.Width, height = slot.Height, shafts = slot.ShaftCount;
        // With 4 ends and 6 shafts a row takes 6 bytes; with 8 ends and 4 shafts it takes 8, of
        // which the last 4 stay zero.
        const int32_t rowBytes = std::max(width, shafts);
        std::vector<uint8_t> lift(size_t(height) * size_t(rowBytes), 0);
        for (int32_t y = 0; y < height; ++y)
            std::copy_n(slot.LiftPlan.data() + size_t(y) * size_t(shafts), size_t(shafts),
                        lift.data() + size_t(y) * size_t(rowBytes));
        std::vector<int32_t> endShaft(size_t(width), -1);
        // Going from the last shaft to the first lets the lowest one win when an end is marked on
        // several: marks on shafts 1 and 3 give 1. An end without a mark keeps -1.
        for (int32_t k = shafts - 1; k >= 0; --k) {
            const uint8_t* row = slot.Threading.data() + size_t(k) * size_t(width);
            for (int32_t x = 0; x < width; ++x)
                if (row[x] != 0) endShaft[size_t(x)] = k;
        }
        // The threading copy below can still run out of memory after the first fields are set.
        // MakeShaftData then clears all entries, so a half-filled one does not stay behind.
        entry.ShaftCount = shafts;
        entry.LiftRowBytes = rowBytes;
        entry.LiftPlan = std::move(lift);
        entry.Threading = slot.Threading;
        entry.EndShaft = std::move(endShaft);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// TTextureChoice

bool TTextureChoice::HoldsWeave() const {
    // Sizes alone do not prove a weave: freeing a slot empties its arrays but leaves Width and
    // Height standing. The cell count must therefore match the sizes as well.
    return !Cells.empty() && Width > 0 && Height > 0 &&
           Cells.size() == size_t(Width) * size_t(Height);
}

// Checks the loom arrays against the sizes and says nothing about the cells, so callers combine it
// with HoldsWeave. Copying code relies on it to index both arrays without further bounds checks.
bool TTextureChoice::HasLoomData() const {
    return HasShafts != 0 && ShaftCount >= 0 && ShaftCount <= kMaxWeaveSize && Width >= 0 &&
           Height >= 0 && LiftPlan.size() == size_t(Height) * size_t(ShaftCount) &&
           Threading.size() == size_t(ShaftCount) * size_t(Width);
}

ErrorCode TTextureChoice::LoadFromFile(QIODevice& file, int32_t version) {
    // On success the whole slot is replaced. On failure just the three arrays are emptied, while
    // names, category and sizes keep their former values.
    TTextureChoice read;
    const ErrorCode code = ReadChoice(file, version, read);
    if (code != kOk) {
        Cells = {};
        LiftPlan = {};
        Threading = {};
        QB_LOG(code, "TTextureChoice::LoadFromFile");
        return code;
    }
    *this = std::move(read);
    return kOk;
}

ErrorCode TTextureChoice::SaveToFile(QIODevice& file, int selector) const {
    // A slot without a weave still gives a complete record with sizes and flag 0, which keeps the
    // count of records in the block right. The flag is written with either name form, so the
    // record suits the reading for version 250 and later. Write errors are checked once, after the
    // last field.
    BinaryWriter out(file);
    const bool holds = HoldsWeave();
    // Loom data is written only when it matches the sizes, so that a
    // record always reads back.
    const bool loom = holds && HasLoomData();
    out.U8(Category);
    out.U8(SubCategory);
    if (selector == kTextureFormatV10) {
        WriteAnsiName(out, GroupName);
        WriteAnsiName(out, TextureName);
    } else {
        out.Utf16Text(GroupName);
        out.Utf16Text(TextureName);
    }
    out.I16(holds ? Width : 0);
    out.I16(holds ? Height : 0);
    out.I32(loom ? HasShafts : 0);
    if (loom) out.I32(ShaftCount);
    if (holds) out.Write(Cells.data(), int64_t(Cells.size()));
    if (loom) {
        out.Write(LiftPlan.data(), int64_t(LiftPlan.size()));
        out.Write(Threading.data(), int64_t(Threading.size()));
    }
    if (!out.ok()) {
        QB_LOG(kWriteFailed, "TTextureChoice::SaveToFile");
        return kWriteFailed;
    }
    return kOk;
}

// ---------------------------------------------------------------------------
// Slots

TTextureArrange::TTextureArrange() = default;

bool TTextureArrange::SetTexture(int slot, const TVorBitData& weave) {
    if (!ValidSlot(slot)) return false;
    TTextureChoice& s = Slots[size_t(slot)];
    // The old arrays go before the new weave is examined, so a refused weave leaves the slot empty
    // rather than unchanged. Names and category are not touched and remain the caller's task.
    s.Cells = {};
    s.LiftPlan = {};
    s.Threading = {};
    if (!weave.IsConsistent() || weave.Cells.empty()) return false;
    const bool shafts = weave.HasShafts != 0;
    // All three copies are made in local arrays first; if the second or third fails, the slot does
    // not end up with cells but no loom data.
    std::vector<uint8_t> cells, lift, threading;
    if (!CopyArray(cells, weave.Cells.data(), weave.Cells.size()) ||
        (shafts && (!CopyArray(lift, weave.LiftPlan.data(), weave.LiftPlan.size()) ||
                    !CopyArray(threading, weave.Threading.data(), weave.Threading.size()))))
        return false;
    s.Width = weave.Width;
    s.Height = weave.Height;
    s.HasShafts = weave.HasShafts;
    s.ShaftCount = shafts ? weave.ShaftCount : 0;
    s.Cells = std::move(cells);
    s.LiftPlan = std::move(lift);
    s.Threading = std::move(threading);
    return true;
}

bool TTextureArrange::CopyTexture(int slot, const TTextureChoice& source) {
    if (!ValidSlot(slot)) return false;
    // Copied aside first: the source may be the slot itself.
    const bool holds = source.HoldsWeave();
    // Loom data is carried over only for a flag of exactly 1 with arrays that match the sizes.
    // With other sources the slot gets the cells alone and a shaft count of 0.
    const bool shafts = source.HasShafts == 1 && source.HasLoomData();
    std::vector<uint8_t> cells, lift, threading;
    const bool copied =
        holds && CopyArray(cells, source.Cells.data(), source.Cells.size()) &&
        (!shafts || (CopyArray(lift, source.LiftPlan.data(), source.LiftPlan.size()) &&
                     CopyArray(threading, source.Threading.data(), source.Threading.size())));
    TTextureChoice& s = Slots[size_t(slot)];
    // A source without a weave empties the slot and returns false, exactly as a shortage of memory
    // does; the caller cannot tell the two apart from the result.
    if (!copied) {
        s.Cells = {};
        s.LiftPlan = {};
        s.Threading = {};
        return false;
    }
    s.Width = source.Width;
    s.Height = source.Height;
    s.HasShafts = source.HasShafts;
    s.ShaftCount = shafts ? source.ShaftCount : 0;
    s.Cells = std::move(cells);
    s.LiftPlan = std::move(lift);
    s.Threading = std::move(threading);
    return true;
}

// Releases the arrays only. Sizes, names, category and flag stay, so later code must ask
// HoldsWeave whether the slot is in use.
void TTextureArrange::FreeTexture(int slot) {
    if (!ValidSlot(slot)) return;
    TTextureChoice& s = Slots[size_t(slot)];
    s.Cells = {};
    s.LiftPlan = {};
    s.Threading = {};
}

// ---------------------------------------------------------------------------
// Weave array

bool TTextureArrange::AddArray(int32_t textureNo, int32_t repeats) {
    if (!ValidTextureNo(textureNo)) return false;
    TextureArrayRow row;
    // The row depends on the width its weave has now; rows already in the array are not recomputed
    // when a slot later receives another weave.
    if (!MakeTextureArrayRow(textureNo, repeats, Slots[size_t(textureNo - 1)].Width, row))
        return false;
    ArrayRows.push_back(row);
    return true;
}

bool TTextureArrange::InsertArray(int index) {
    // An index equal to the row count is accepted and appends. The new row names texture 1 with no
    // repeats and no ends, so it adds no width to the pattern until it is filled in.
    if (index < 0 || size_t(index) > ArrayRows.size()) return false;
    ArrayRows.insert(ArrayRows.begin() + index, TextureArrayRow{1, 0, 0});
    return true;
}

bool TTextureArrange::DeleteArray(int index) {
    if (index < 0 || size_t(index) >= ArrayRows.size()) return false;
    ArrayRows.erase(ArrayRows.begin() + index);
    return true;
}

void TTextureArrange::ClearArray() {
    while (!ArrayRows.empty())
        ArrayRows.pop_back();
}

// Keeps the row numbers in step with slots that close up after a removal: rows of the removed slot
// go, and higher numbers drop by one. With slot 1 removed, the texture numbers 1, 2, 3, 2 become
// 1, 2.
void TTextureArrange::RemoveTextureFromArray(int slot) {
    for (size_t i = 0; i < ArrayRows.size();) {
        const int32_t s = ArrayRows[i].TextureNo - 1;
        if (s == slot) {
            // The index is not advanced after an erase, because the next row has moved into this
            // place and must be looked at too.
            ArrayRows.erase(ArrayRows.begin() + ptrdiff_t(i));
            continue;
        }
        if (s > slot) --ArrayRows[i].TextureNo;
        ++i;
    }
}

int64_t TTextureArrange::LeastCommonMultiple(int32_t a, int32_t b) {
    // Values below 1 count as 1, so a missing height leaves the other one unchanged: 0 and 6 give
    // 6.
    const int64_t x = std::max<int32_t>(a, 1), y = std::max<int32_t>(b, 1);
    int64_t p = x, q = y;
    while (q != 0) {
        const int64_t r = p % q;
        p = q;
        q = r;
    }
    // At this point p is the greatest common divisor. For 4 and 6 it is 2, and 4 / 2 * 6 gives 12;
    // dividing first keeps the product no larger than the result.
    return x / p * y;
}

TTextureArrange::PatternResult TTextureArrange::BuildArrayCells(TWeaveGrid& grid) const {
    // Sizes are summed in 64 bits and refused above what the 16-bit fields
    // of the pattern hold; every step stays far below 64 bits.
    int64_t width = 0, height = 0;
    for (const TextureArrayRow& row : ArrayRows) {
        width += std::max<int32_t>(row.EndCount, 0);
        const int32_t weaveHeight =
            ValidTextureNo(row.TextureNo) ? Slots[size_t(row.TextureNo - 1)].Height : 0;
        // The pattern must be high enough for each weave to end on a full repeat: heights 4 and 6
        // need 12 picks. The starting 0 counts as 1, so the first row simply sets its own height.
        height = LeastCommonMultiple(weaveHeight, static_cast<int32_t>(height));
        // Testing after each row, not once at the end, keeps the running height small enough for
        // the 32-bit cast in the next round.
        if (width > kMaxWeaveSize || height > kMaxWeaveSize) return PatternResult::TooLarge;
    }
    // The grid is built aside and handed over at the end, so the caller's grid is unchanged on
    // failure. An array without rows gives a grid of 0 by 0 and counts as built.
    TWeaveGrid built;
    try {
        built = TWeaveGrid(int32_t(width), int32_t(height));
    } catch (const std::bad_alloc&) {
        return PatternResult::NoMemory;
    }
    int64_t x0 = 0;
    for (const TextureArrayRow& row : ArrayRows) {
        const int32_t ends = std::max<int32_t>(row.EndCount, 0);
        // A band whose weave is missing stays empty.
        const TTextureChoice* weave =
            ValidTextureNo(row.TextureNo) ? &Slots[size_t(row.TextureNo - 1)] : nullptr;
        if (weave && weave->HoldsWeave()) {
            const int32_t w = weave->Width, h = weave->Height;
            for (int64_t y = 0; y < height; ++y) {
                const uint8_t* src = weave->Cells.data() + size_t(y % h) * size_t(w);
                uint8_t* dst = built.Cells.data() + size_t(y) * size_t(width) + size_t(x0);
                // The source column wraps by a counter and the source pick by the remainder above.
                // A weave 4 ends wide in a band of 10 ends yields columns 0 1 2 3 0 1 2 3 0 1, so
                // a band may stop within a repeat.
                for (int32_t x = 0, sx = 0; x < ends; ++x) {
                    dst[x] = src[sx];
                    if (++sx == w) sx = 0;
                }
            }
        }
        // Empty bands advance the position too, which keeps the bands to their right in place.
        x0 += ends;
    }
    grid = std::move(built);
    return PatternResult::Built;
}

TTextureArrange::PatternResult TTextureArrange::BuildPattern() {
    TWeaveGrid grid;
    const PatternResult result = BuildArrayCells(grid);
    // A failed build returns before the pattern slot is touched, so the former pattern survives.
    // The reason is passed on because ReadBlock reports a pattern too large and a lack of memory
    // with different codes.
    if (result != PatternResult::Built) return result;
    TTextureChoice& pattern = Slots[kPatternSlot];
    FreeTexture(kPatternSlot);
    // The casts lose nothing: BuildArrayCells refuses sizes above 32767.
    pattern.Width = static_cast<int16_t>(grid.Width);
    pattern.Height = static_cast<int16_t>(grid.Height);
    pattern.Cells = std::move(grid.Cells);
    // The rebuilt pattern has no loom data of its own; its shafts come from
    // its cells when asked for.
    pattern.HasShafts = 0;
    pattern.ShaftCount = 0;
    return PatternResult::Built;
}

bool TTextureArrange::MakePatternFromArray() {
    return BuildPattern() == PatternResult::Built;
}

// ---------------------------------------------------------------------------
// Shaft data

bool TTextureArrange::MakeShaftData() {
    // Entries of an earlier call go first, since the slots not visited below would otherwise keep
    // data of weaves that may have changed.
    FreeShaftData();
    auto make = [this](int slot) {
        const TTextureChoice& s = Slots[size_t(slot)];
        TextureShaftData& entry = ShaftData[size_t(slot)];
        // An empty slot is no failure; its entry stays empty and the loop goes on.
        if (!s.HoldsWeave()) return true;
        if (s.HasShafts == 1 && s.HasLoomData()) return CopyLoomData(s, entry);
        // A slot whose flag promises loom data it lacks is treated like one
        // with cells only.
        if (s.HasShafts == 0 || s.HasShafts == 1)
            return DeriveShafts(s.Cells.data(), s.Width, s.Height, entry);
        return true;
    };
    bool ok = true;
    // In mode 0 a present pattern is the only slot that needs shafts. In any other mode, or
    // without a pattern, each counted weave gets its own entry.
    if (ArrayMode == 0 && Slots[kPatternSlot].HoldsWeave()) {
        ok = make(kPatternSlot);
    } else {
        const int count = std::clamp<int32_t>(TextureCount, 0, kMaxTextures);
        for (int slot = 0; ok && slot < count; ++slot)
            ok = make(slot);
    }
    // The result is all or nothing: one failed slot clears the entries already made.
    if (!ok) FreeShaftData();
    return ok;
}

void TTextureArrange::FreeShaftData() {
    for (TextureShaftData& entry : ShaftData)
        entry = {};
}

// ---------------------------------------------------------------------------
// The block

ErrorCode TTextureArrange::SaveToFile(QIODevice& file, int selector) const {
    BinaryWriter out(file);
    // The count is clamped because it serves as the loop bound over the slots and is also the
    // number of records the reader will expect.
    const int32_t count = std::clamp<int32_t>(TextureCount, 0, kMaxTextures);
    uint8_t mask = 0;
    // Bit i stands for slot i: weaves in slots 0 and 2 give a mask of 5. Slots beyond the eighth
    // have no bit.
    for (int i = 0; i < std::min(count, 8); ++i)
        if (Slots[size_t(i)].HoldsWeave()) mask |= uint8_t(1u << i);
    out.I32(count);
    out.U8(mask);
    if (!out.ok()) {
        QB_LOG(kWriteFailed, "TTextureArrange::SaveToFile");
        return kWriteFailed;
    }
    // Exactly the records the reader takes: one per counted weave, then the
    // pattern, each written empty when its slot has no weave.
    for (int i = 0; i < count; ++i) {
        const ErrorCode code = Slots[size_t(i)].SaveToFile(file, selector);
        // The slot has already logged its failure, so the code is passed on without a second log
        // record.
        if (code != kOk) return code;
    }
    const ErrorCode code = Slots[kPatternSlot].SaveToFile(file, selector);
    if (code != kOk) return code;
    out.U8(ArrayMode);
    // Mode 0 ends the block at the mode byte; rows held in memory are then not stored, and
    // ReadBlock stops at the same place.
    if (ArrayMode != 0) {
        out.I32(static_cast<int32_t>(ArrayRows.size()));
        for (const TextureArrayRow& row : ArrayRows) {
            out.I32(row.TextureNo);
            out.I32(row.Repeats);
            out.I32(row.EndCount);
        }
    }
    if (!out.ok()) {
        QB_LOG(kWriteFailed, "TTextureArrange::SaveToFile");
        return kWriteFailed;
    }
    return kOk;
}

ErrorCode TTextureArrange::LoadFromFile(QIODevice& file, const TQbVersion& version) {
    // Such a file has no block to read: success is returned, nothing is consumed from the stream
    // and the arrangement stays as it is, including HasArrangement.
    if (version.Morvat != 'P') return kOk;
    // Read aside: a block that fails leaves this arrangement as it was.
    TTextureArrange read;
    const ErrorCode code = read.ReadBlock(file, version);
    if (code != kOk) return code;
    TextureCount = read.TextureCount;
    Slots = std::move(read.Slots);
    ArrayRows = std::move(read.ArrayRows);
    ArrayMode = read.ArrayMode;
    // The shaft data and the undo records describe the weaves just replaced, and applying them to
    // the new slots would mix two arrangements.
    FreeShaftData();
    ClearUndo();
    HasArrangement = 1;
    return kOk;
}

// Fills this object directly and may leave it half filled on failure, which is why LoadFromFile
// calls it on a temporary one. Weaves must be read before the rows, since rows of the older forms
// need the widths of their weaves.
ErrorCode TTextureArrange::ReadBlock(QIODevice& file, const TQbVersion& version) {
    auto fail = [](ErrorCode code) {
        QB_LOG(code, "TTextureArrange::LoadFromFile");
        return code;
    };
    BinaryReader in(file);
    const bool current = version.Method == 'T' && version.Number >= 200;
    const int32_t number = version.Number;

    // Weave records.
    if (current) {
        const int32_t count = in.I32();
        const uint8_t mask = in.U8();
        if (!in.ok() || count < 0 || count > kMaxTextures) return fail(kReadFailed);
        TextureCount = count;
        if (number >= 250) {
            // From version 250 on, a record follows for each counted slot, empty ones included.
            for (int i = 0; i < count; ++i) {
                const ErrorCode code = Slots[size_t(i)].LoadFromFile(file, number);
                if (code != kOk) return code;
            }
        } else {
            const int maskSlots = number >= 240 ? kMaskSlots240 : kMaskSlots200;
            for (int i = 0; i < maskSlots; ++i) {
                // A clear bit means that the stream holds no record for the slot, so nothing may
                // be read for it. With mask 5, two records follow and go to slots 0 and 2.
                if ((mask & (1u << i)) == 0) continue;
                const ErrorCode code = Slots[size_t(i)].LoadFromFile(file, number);
                if (code != kOk) return code;
            }
        }
    } else {
        const uint8_t count = in.U8();
        if (!in.ok() || count > kMaxTextures) return fail(kReadFailed);
        TextureCount = count;
        for (int i = 0; i < count; ++i) {
            const ErrorCode code = ReadLegacyChoice(in, Slots[size_t(i)]);
            if (code != kOk) return fail(code);
        }
    }

    // The pattern and the array as stored, or the array alone with the
    // pattern built from it.
    const bool storedPattern = current && number >= 240;
    if (storedPattern) {
        const ErrorCode code = Slots[kPatternSlot].LoadFromFile(file, number);
        if (code != kOk) return code;
        ArrayMode = in.U8();
        if (!in.ok()) return fail(kReadFailed);
        // Without an array no row count follows, and the block ends here.
        if (ArrayMode == 0) return kOk;
    }
    const int32_t rows = in.I32();
    // The row count is held against the bytes left before memory is reserved: 36 bytes allow at
    // most 3 rows.
    if (!in.ok() || rows < 0 || rows > in.Remaining() / kRowBytes) return fail(kReadFailed);
    try {
        ArrayRows.reserve(size_t(rows));
    } catch (const std::bad_alloc&) {
        return fail(kNoMemory);
    }
    for (int32_t i = 0; i < rows; ++i) {
        TextureArrayRow row;
        row.TextureNo = in.I32();
        row.Repeats = in.I32();
        row.EndCount = in.I32();
        if (!in.ok() || !ValidTextureNo(row.TextureNo) || row.Repeats < 0 || row.EndCount < 0)
            return fail(kReadFailed);
        // Without a stored pattern the row is made from its repeats and the weave's width, as
        // AddArray does. One refused row fails the whole block.
        if (!storedPattern && !MakeTextureArrayRow(row.TextureNo, row.Repeats,
                                                   Slots[size_t(row.TextureNo - 1)].Width, row))
            return fail(kReadFailed);
        ArrayRows.push_back(row);
    }
    if (storedPattern) return kOk;
    switch (BuildPattern()) {
    case PatternResult::Built:
        break;
    case PatternResult::TooLarge:
        return fail(kReadFailed);
    case PatternResult::NoMemory:
        return fail(kNoMemory);
    }
    // These forms store no mode byte; their pattern has just come from the array, so the mode is
    // set to match.
    ArrayMode = 1;
    return kOk;
}

// ---------------------------------------------------------------------------
// Undo and redo

void TTextureArrange::ClearUndo() {
    Undo.ClearUndo();
    Undo.ClearRedo();
}

bool TTextureArrange::RecordPatternUndo(const TMorvatBitmap& pattern) {
    auto record = std::make_unique<TTextureDrawingUndoData>(0);
    const bool kept = record->SaveCells(pattern);
    if (kept) Undo.PushUndo(std::move(record));
    // Redo records go even when the cells could not be saved, because the edit that follows makes
    // them outdated either way.
    Undo.ClearRedo();
    return kept;
}

namespace {

// Pops the top record of one stack as the class asked for; a record of
// another class stays where it was and null is returned.
template <typename T> std::unique_ptr<T> PopAs(TUndo& undo, bool fromUndo) {
    std::unique_ptr<TUndoData> top = fromUndo ? undo.PopUndo() : undo.PopRedo();
    if (!top) return nullptr;
    if (dynamic_cast<T*>(top.get()) != nullptr)
        return std::unique_ptr<T>(static_cast<T*>(top.release()));
    fromUndo ? undo.PushUndo(std::move(top)) : undo.PushRedo(std::move(top));
    return nullptr;
}

void PushTo(TUndo& undo, bool toUndo, std::unique_ptr<TUndoData> record) {
    toUndo ? undo.PushUndo(std::move(record)) : undo.PushRedo(std::move(record));
}

} // namespace

static bool ApplyPattern(TUndo& undo, bool fromUndo, TMorvatBitmap& pattern) {
    std::unique_ptr<TTextureDrawingUndoData> record =
        PopAs<TTextureDrawingUndoData>(undo, fromUndo);
    if (!record) return false;
    // The present cells are taken first and the record's written back only
    // when the bitmap can take them, so a failure changes nothing.
    TTextureDrawingUndoData present(record->GetMode());
    if (!present.SaveCells(pattern) || !record->RestoreCells(pattern)) {
        PushTo(undo, fromUndo, std::move(record));
        return false;
    }
    // The record now holds the cells from before this step and moves to the opposite stack, so the
    // same record serves undo and redo in turn.
    record->Cells = std::move(present.Cells);
    record->Ends = present.Ends;
    record->Picks = present.Picks;
    PushTo(undo, !fromUndo, std::move(record));
    return true;
}

bool TTextureArrange::UndoPattern(TMorvatBitmap& pattern) {
    return ApplyPattern(Undo, true, pattern);
}

bool TTextureArrange::RedoPattern(TMorvatBitmap& pattern) {
    return ApplyPattern(Undo, false, pattern);
}

// Kinds 1 and 4 note only the index of an added row, kind 2 copies a row about to be deleted, kind
// 3 one about to change, and kind 5 the whole array. Kinds 2, 3 and 5 must be recorded before the
// change. A refused call pushes nothing and leaves the redo records.
bool TTextureArrange::RecordArrayUndo(uint8_t kind, int32_t rowIndex) {
    auto record = std::make_unique<TTextureArrangeUndoData>(4, kind);
    switch (kind) {
    case 1:
    case 4:
        record->SetIndex(rowIndex);
        break;
    case 2:
    case 3:
        if (rowIndex < 0 || size_t(rowIndex) >= ArrayRows.size()) return false;
        record->SetRowChange(rowIndex, ArrayRows[size_t(rowIndex)]);
        break;
    case 5:
        record->SetFileAndRows(rowIndex, QString(), ArrayRows);
        break;
    default:
        return false;
    }
    Undo.PushUndo(std::move(record));
    Undo.ClearRedo();
    return true;
}

bool TTextureArrange::ApplyArrayRecord(bool undo, uint8_t& kind, int32_t& rowIndex) {
    std::unique_ptr<TTextureArrangeUndoData> record = PopAs<TTextureArrangeUndoData>(Undo, undo);
    if (!record) return false;
    // Operation 4 marks array records. Records of weaves added or deleted share the class, so they
    // are put back for UndoState or RedoState.
    if (record->Operation != 4) {
        PushTo(Undo, undo, std::move(record));
        return false;
    }
    // Both outputs are set before the record is applied, so they can hold values even when the
    // result is false.
    kind = record->Kind;
    rowIndex = record->Index;
    const int32_t i = rowIndex;
    const bool inRows = i >= 0 && size_t(i) < ArrayRows.size();
    // Inserting may happen just behind the last row, removing may not: with 3 rows, index 3 is
    // valid for an insertion only.
    const bool atRows = i >= 0 && size_t(i) <= ArrayRows.size();
    // An appended or inserted row leaves on undo and returns on redo; a
    // deleted row the other way round.
    const bool added = kind == 1 || kind == 4;
    const bool removeRow = (added && undo) || (kind == 2 && !undo);
    const bool insertRow = (added && !undo) || (kind == 2 && undo);
    bool applied = false;
    if (removeRow && inRows) {
        // The row is copied into the record before it is erased; the opposite step inserts it from
        // there.
        record->SetRowChange(i, ArrayRows[size_t(i)]);
        ArrayRows.erase(ArrayRows.begin() + i);
        applied = true;
    } else if (insertRow && atRows && record->RowCopy) {
        ArrayRows.insert(ArrayRows.begin() + i, *record->RowCopy);
        record->SetIndex(i);
        applied = true;
    } else if (kind == 3 && inRows && record->RowCopy) {
        // A swap works in both directions: the array gets the other row and the record keeps the
        // one replaced.
        std::swap(ArrayRows[size_t(i)], *record->RowCopy);
        applied = true;
    } else if (kind == 5) {
        if (!record->Rows) record->Rows.emplace();
        std::swap(ArrayRows, *record->Rows);
        applied = true;
    }
    if (!applied) {
        // A record that no longer fits the array: the history is dropped
        // rather than applied to the wrong rows.
        ClearUndo();
        return false;
    }
    PushTo(Undo, !undo, std::move(record));
    return true;
}

bool TTextureArrange::UndoArray(uint8_t& kind, int32_t& rowIndex) {
    return ApplyArrayRecord(true, kind, rowIndex);
}

bool TTextureArrange::RedoArray(uint8_t& kind, int32_t& rowIndex) {
    return ApplyArrayRecord(false, kind, rowIndex);
}

ErrorCode TTextureArrange::WriteSlotSnapshot(int slot, QString& fileName) const {
    const TTextureChoice& weave = Slots[size_t(slot)];
    // The snapshot is written with selector 0 and read back by ReadSlotSnapshot as
    // kTextureRecordVersion; the two must change together.
    return WriteUndoSnapshot([&weave](QIODevice& file) { return weave.SaveToFile(file, 0); },
                             fileName);
}

ErrorCode TTextureArrange::ReadSlotSnapshot(const QString& fileName, TTextureChoice& weave) {
    return ReadUndoSnapshot(fileName, [&weave](QIODevice& file) {
        return weave.LoadFromFile(file, kTextureRecordVersion);
    });
}

bool TTextureArrange::SaveStateForUndo(uint8_t kind, int32_t slot) {
    if (kind == 1) {
        // An addition needs the index alone, since undoing it writes the weave to a snapshot
        // before taking it out. The slot may still lie beyond the present count, so the limit here
        // is kMaxTextures.
        if (slot < 0 || slot >= kMaxTextures) return false;
        auto record = std::make_unique<TTextureArrangeUndoData>(2, 1);
        record->SetIndex(slot);
        Undo.PushUndo(std::move(record));
        Undo.ClearRedo();
        return true;
    }
    if (kind != 2 || slot < 0 || slot >= TextureCount || slot >= kMaxTextures) return false;
    QString fileName;
    if (WriteSlotSnapshot(slot, fileName) != kOk) {
        // The deletion cannot be undone: no older record may be applied to
        // the state that follows it.
        ClearUndo();
        return false;
    }
    auto record = std::make_unique<TTextureArrangeUndoData>(3, 2);
    // The rows are saved along with the weave because deleting it also removes and renumbers rows.
    record->SetFileAndRows(slot, fileName, ArrayRows);
    Undo.PushUndo(std::move(record));
    Undo.ClearRedo();
    return true;
}

// The slot must be below TextureCount. With 4 weaves, removing slot 1 moves slots 2 and 3 down,
// resets slot 3 and then renumbers the rows.
void TTextureArrange::RemoveWeave(int slot) {
    const int last = TextureCount - 1;
    for (int i = slot; i < last; ++i)
        Slots[size_t(i)] = std::move(Slots[size_t(i + 1)]);
    Slots[size_t(last)] = TTextureChoice();
    // Category 3 lies outside the library's categories 0 to 2, so the vacated slot points to no
    // list.
    Slots[size_t(last)].Category = 3;
    --TextureCount;
    RemoveTextureFromArray(slot);
}

void TTextureArrange::InsertWeave(int slot, TTextureChoice&& weave) {
    // Moving starts at the top so that no slot is overwritten before it has moved on. The caller
    // makes sure that one slot is free. Rows are not renumbered here.
    for (int i = TextureCount; i > slot; --i)
        Slots[size_t(i)] = std::move(Slots[size_t(i - 1)]);
    Slots[size_t(slot)] = std::move(weave);
    ++TextureCount;
}

bool TTextureArrange::ApplyStateRecord(bool undo) {
    std::unique_ptr<TTextureArrangeUndoData> record = PopAs<TTextureArrangeUndoData>(Undo, undo);
    if (!record) return false;
    const bool added = record->Kind == 1 && record->Operation == 2;
    const bool deleted = record->Kind == 2 && record->Operation == 3;
    if (!added && !deleted) {
        PushTo(Undo, undo, std::move(record));
        return false;
    }
    const int32_t s = record->Index;
    // Undoing an addition and redoing a deletion take the weave out;
    // the other two put it back from the record's file.
    if (added == undo) {
        if (s < 0 || s >= TextureCount || s >= kMaxTextures) {
            ClearUndo();
            return false;
        }
        QString fileName;
        // The snapshot comes before the removal; if it cannot be written, the weave stays and the
        // record returns to its stack for another try.
        if (WriteSlotSnapshot(s, fileName) != kOk) {
            PushTo(Undo, undo, std::move(record));
            return false;
        }
        if (added) {
            record->SetFile(s, fileName);
        } else {
            record->Rows.reset();
            // The rows must be copied before RemoveWeave, which drops and renumbers them.
            record->SetFileAndRows(s, fileName, ArrayRows);
        }
        RemoveWeave(s);
    } else {
        // The weave is read aside and enters only when it came back whole.
        TTextureChoice weave;
        // The index and the free slot are checked before the file is read. A record that reads
        // without error but holds no weave is refused as well, and the history is dropped.
        if (s < 0 || s > TextureCount || TextureCount >= kMaxTextures ||
            ReadSlotSnapshot(record->FileName, weave) != kOk || !weave.HoldsWeave()) {
            ClearUndo();
            return false;
        }
        int32_t index = s;
        TTextureRowList savedRows;
        record->GetFileAndRows(savedRows, index);
        // Whether rows were saved is noted before the reset below clears them. A record of an
        // addition has none, and the array then stays as it is.
        const bool restoreRows = record->Rows.has_value();
        record->Rows.reset();
        record->SetIndex(s);
        InsertWeave(s, std::move(weave));
        // The saved rows replace the array as a whole: the rows dropped with the weave cannot be
        // worked out from those that remain.
        if (restoreRows) ArrayRows = std::move(savedRows);
    }
    PushTo(Undo, !undo, std::move(record));
    return true;
}

bool TTextureArrange::UndoState() {
    return ApplyStateRecord(true);
}

bool TTextureArrange::RedoState() {
    return ApplyStateRecord(false);
}
