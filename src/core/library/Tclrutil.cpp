/*
 * Keeps colour records with their optional texts and tag lists, reads and writes them in several
 * stored forms, and converts between colour notations. A read fills a copy of the record, turns
 * old book kinds into current ones, and replaces the record only when everything succeeded. Tag
 * lists carry no flag that announces them, so reading, measuring and writing have to agree on
 * marker, count limit and element widths. The setters clear what an earlier colour left behind
 * before they store a new one. The conversions at the end are plain functions without shared
 * state.
 */
#include "Tclrutil.h"

#include "BinaryStream.h"
#include "CodePage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Page codes of the old thousand-colour book, in ascending order; a colour
// that named page table[i] now names page 20 + i of the standard book.
constexpr uint16_t kOldPageCodes[148] = {
    11,  12,  13,  20,  30,  40,  50,  55,  60,  70,  75,  80,  90,   95,   100, 105, 110, 115, 120,
    130, 135, 137, 140, 150, 155, 160, 170, 180, 190, 200, 210, 220,  225,  230, 240, 250, 252, 253,
    257, 260, 265, 270, 275, 276, 277, 278, 280, 290, 300, 305, 310,  315,  320, 330, 335, 340, 350,
    352, 355, 358, 360, 370, 375, 380, 390, 400, 410, 420, 430, 440,  450,  455, 460, 470, 480, 490,
    500, 510, 520, 521, 522, 523, 524, 530, 535, 540, 550, 555, 560,  565,  570, 580, 590, 600, 605,
    610, 620, 625, 630, 635, 640, 645, 650, 660, 665, 670, 673, 677,  680,  685, 690, 695, 700, 710,
    713, 717, 720, 725, 730, 740, 750, 760, 770, 780, 790, 800, 810,  820,  830, 840, 850, 860, 870,
    880, 890, 900, 910, 920, 930, 940, 950, 960, 970, 980, 990, 1000, 1010, 1020};

// Reader, measurer and writer share this limit. A larger count is taken as a sign that the bytes
// are not a list, so raising it also changes which bytes are recognised as one.
constexpr int kMaxTagsInList = 10;
constexpr uint8_t kTagMarker = 0xFF;
// Accepted on reading only; WriteTags puts kTagMarker in front of each list.
constexpr uint8_t kOldTagMarker = 0x32;
// Stored form-1 flag bits.
constexpr uint16_t kForm1User = 0x10;
// In form 1 this bit also tells the reader that no counted code text follows a PANTONE library
// record.
constexpr uint16_t kForm1Protected = 0x80;

uint8_t CutToByte(double v) {
    if (!(v > 0.0)) return 0; // also NaN
    // Limiting before the cast matters, since converting a double outside the range of uint8_t is
    // undefined. Fractions are cut, so 127.9 gives 127.
    if (v >= 255.0) return 255;
    return static_cast<uint8_t>(v);
}

// An 8-bit text behind a u16 byte count.
bool ReadCountedAnsi(BinaryReader& file, QByteArray& bytes) {
    const uint16_t n = file.U16();
    bytes = file.Bytes(n);
    return file.ok();
}

bool WriteCountedBytes(BinaryWriter& file, const QByteArray& bytes) {
    // Tested before the count goes out, so an oversized text leaves no partial field behind.
    if (bytes.size() > 0xFFFF) return false;
    file.U16(static_cast<uint16_t>(bytes.size()));
    file.Bytes(bytes);
    return file.ok();
}

// A UTF-16 text whose u16 count includes its stored terminating zero. A count
// of 0 is no text.
bool ReadCountedUtf16(BinaryReader& file, std::optional<QString>& text) {
    const uint16_t n = file.U16();
    if (!file.ok()) return false;
    QString units = file.Utf16Units(n);
    if (!file.ok()) return false;
    if (n == 0) {
        text.reset();
        return true;
    }
    // The text ends at the first zero even when the count covers more: the four units A, B, 0, C
    // give "AB". A count of 1 holding just the zero gives an empty text that is present, unlike a
    // count of 0.
    const qsizetype zero = units.indexOf(QChar(0));
    text = zero >= 0 ? units.left(zero) : units;
    return true;
}

bool WriteCountedUtf16(BinaryWriter& file, const QString& text) {
    // The terminating zero is part of the count, so the longest text that fits has 65534 units.
    if (text.size() + 1 > 0xFFFF) return false;
    file.U16(static_cast<uint16_t>(text.size() + 1));
    file.Utf16Units(text);
    file.U16(0);
    return file.ok();
}

// The tag's type as the reader keeps it: the low byte, old type 50 mapped.
uint16_t StoredTagType(uint16_t stored) {
    const uint16_t type = stored & 0xFF;
    // 0xFFFF has no element width in GetTypeSize, so a tag of old type 50 is accepted only when it
    // is empty.
    return type == 50 ? 0xFFFF : type;
}

// Tags of a list, read into a list of their own so that a failed read leaves
// the record's list alone. found tells whether a list was there at all.
bool ReadTagList(BinaryReader& file, TAdditionalColorData& tags, bool& found) {
    // A true result with found still false means that no list starts here and that the stream is
    // where it was. Callers rely on this to go on with the next field.
    found = false;
    if (!file.ok()) return false;
    if (file.Remaining() == 0) return true;
    // A read given its answers takes a list only where a whole one may begin
    // and the answer takes it; otherwise the bytes belong to the next field.
    if (OptionalParts* parts = file.Parts()) {
        TagListShape shape;
        // The order of the two tests matters: Take uses up one answer, so it may be asked only
        // where a whole list fits. MeasureTags puts the position back, so the list is read again
        // below from its marker.
        if (!TColorData::MeasureTags(file, shape) || !parts->Take()) return file.ok();
    }
    const int64_t start = file.Pos();
    const uint8_t marker = file.U8();
    if (!file.ok()) return false;
    if (marker != kTagMarker && marker != kOldTagMarker) return file.Seek(start);
    const int32_t count = file.I32();
    if (!file.ok()) return false;
    // An impossible count is not an error. The marker byte was then the start of another field,
    // and the stream returns to it.
    if (count < 0 || count > kMaxTagsInList) return file.Seek(start);
    for (int32_t i = 0; i < count; ++i) {
        uint16_t id = file.U16() & 0xFF;
        const uint16_t type = StoredTagType(file.U16());
        const uint32_t n = file.U32();
        if (!file.ok()) return false;
        // Old ids move to their current numbers: 20 to 23 become 100 to 103, 40 becomes 200 and 50
        // becomes 0xFFFF. Other ids keep their low byte.
        if (id >= 20 && id <= 23)
            id = static_cast<uint16_t>(id + 80);
        else if (id == 40)
            id = 200;
        else if (id == 50)
            id = 0xFFFF;
        const int width = TAdditionalColorData::GetTypeSize(type);
        // A type without an element width cannot be measured: only an empty
        // tag of such a type can be kept without losing the record boundary.
        if (width < 0 && n != 0) {
            file.Fail();
            return false;
        }
        // The size is worked out in 64 bits because a stored count near the u32 limit times 4
        // would overflow 32 bits. Three elements of type 4 take 12 bytes; a type without a width
        // reaches this line only with a count of 0.
        const QByteArray data = file.Bytes(static_cast<int64_t>(n) * std::max(width, 0));
        if (!file.ok()) return false;
        tags.AddTag(id, type, n, data.constData());
    }
    found = true;
    return true;
}

// The colour's channels (B, G, R, 0) with its values the same RGB, as every
// setter leaves them.
void StoreRgb(TColorData& c, uint8_t r, uint8_t g, uint8_t b) {
    c.Color[0] = b;
    c.Color[1] = g;
    c.Color[2] = r;
    c.Color[3] = 0;
    c.Values[0] = r;
    c.Values[1] = g;
    c.Values[2] = b;
    c.Values[3] = kValueNotSet;
}

} // namespace

// ---------------------------------------------------------------------------
// TAdditionalColorData

int TAdditionalColorData::GetTypeSize(uint16_t type) {
    // Bytes per element, or -1 for a type whose data cannot be measured. Callers test for -1 first
    // and then raise it to 0 for the multiplication.
    switch (type) {
    case 1:
    case 2:
        return 1;
    case 3:
    case 6:
        return 2;
    case 4:
    case 5:
        return 4;
    default:
        return -1;
    }
}

// Copies the data into a new tag at the end of the list. Ids are not checked for duplicates:
// GetTag finds the first tag of an id, and RemoveTag takes away just that one.
bool TAdditionalColorData::AddTag(uint16_t id, uint16_t type, uint32_t count, const void* data) {
    const int width = GetTypeSize(type);
    // An empty tag may have an unknown type and a null pointer; a tag with elements needs a known
    // width and real data.
    if (count != 0 && (width < 0 || data == nullptr)) return false;
    const int64_t size = static_cast<int64_t>(count) * std::max(width, 0);
    if (size > static_cast<int64_t>(0x7FFFFFFF)) return false;
    auto tag = std::make_unique<TAdditionalColorDataTag>();
    tag->Id = id;
    tag->Type = type;
    tag->Count = count;
    if (size > 0)
        tag->Data = QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size));
    tags_.push_back(std::move(tag));
    return true;
}

void TAdditionalColorData::RemoveTag(uint16_t id) {
    const auto it =
        std::find_if(tags_.begin(), tags_.end(), [id](const auto& t) { return t->Id == id; });
    if (it != tags_.end()) tags_.erase(it);
}

void TAdditionalColorData::Assign(const TAdditionalColorData& other) {
    if (this == &other) return;
    // The tags are cloned into a separate vector first, so this list still has its old content if
    // an allocation throws. Afterwards the two lists share no tag objects.
    std::vector<std::unique_ptr<TAdditionalColorDataTag>> copy;
    copy.reserve(other.tags_.size());
    for (const auto& tag : other.tags_)
        copy.push_back(std::make_unique<TAdditionalColorDataTag>(*tag));
    tags_ = std::move(copy);
}

const TAdditionalColorDataTag* TAdditionalColorData::GetTag(uint16_t id) const {
    for (const auto& tag : tags_)
        if (tag->Id == id) return tag.get();
    return nullptr;
}

// The pointer leads into the tag itself and is valid until that tag is removed or the list is
// replaced. Adding further tags does not move it, as each tag is a heap object of its own.
const QByteArray* TAdditionalColorData::GetTagData(uint16_t id) const {
    const TAdditionalColorDataTag* tag = GetTag(id);
    return tag ? &tag->Data : nullptr;
}

uint16_t TAdditionalColorData::GetTagType(uint16_t id) const {
    const TAdditionalColorDataTag* tag = GetTag(id);
    // A tag stored with type 0 gives the same answer as a missing one; GetTag tells the two apart.
    return tag ? tag->Type : 0;
}

bool TAdditionalColorData::operator==(const TAdditionalColorData& other) const {
    // Order counts: the same tags in another sequence make the lists unequal.
    if (tags_.size() != other.tags_.size()) return false;
    for (size_t i = 0; i < tags_.size(); ++i) {
        const auto& a = *tags_[i];
        const auto& b = *other.tags_[i];
        if (a.Id != b.Id || a.Type != b.Type || a.Count != b.Count || a.Data != b.Data)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// TColorData

TColorData::TColorData() = default;

void TColorData::Assign(const TColorData& source) {
    if (this == &source) return;
    Reserved0 = source.Reserved0;
    Flags = source.Flags;
    Code = source.Code;
    Number = source.Number;
    Reserved1 = source.Reserved1;
    std::memcpy(Reserved2, source.Reserved2, sizeof Reserved2);
    std::memcpy(Color, source.Color, sizeof Color);
    std::memcpy(Values, source.Values, sizeof Values);
    FileName = source.FileName;
    ColorName = source.ColorName;
    // A text that is present raises its bit even if the source's flags did not have it.
    if (FileName) Flags |= kColorHasFileName;
    if (ColorName) Flags |= kColorHasName;
    Tags.Assign(source.Tags);
}

void TColorData::AssignUserColor(const TColorData& source) {
    Assign(source);
    Flags |= kColorUser;
}

void TColorData::AssignPantoneColor(const TColorData& source) {
    Assign(source);
    Flags |= ckPantoneLibrary;
}

// The text bits in Flags stay as they are. The callers here give Flags a new value afterwards, and
// a new caller has to do the same.
void TColorData::FreeTexts() {
    FileName.reset();
    ColorName.reset();
}

void TColorData::SetInfor(uint32_t v) {
    // Values below 16 are stored unchanged. Larger ones keep their kind bits and become user
    // colours, protected from 128 up: 64 gives a user colour, 130 a protected user colour.
    if (v < 16) {
        Flags = static_cast<uint16_t>(v);
        return;
    }
    Flags =
        static_cast<uint16_t>((v & kColorKindMask) | kColorUser | (v >= 128 ? kColorProtected : 0));
}

uint32_t TColorData::GetCOLORREF() const {
    return PackRGB(R(), G(), B());
}

// Color is kept as B, G, R, 0, so after a setter this gives 0x00RRGGBB, while GetCOLORREF has red
// in the low byte.
uint32_t TColorData::GetColorValue() const {
    return uint32_t(Color[0]) | (uint32_t(Color[1]) << 8) | (uint32_t(Color[2]) << 16) |
           (uint32_t(Color[3]) << 24);
}

void TColorData::SetColorValue(uint32_t value) {
    Color[0] = uint8_t(value);
    Color[1] = uint8_t(value >> 8);
    Color[2] = uint8_t(value >> 16);
    Color[3] = uint8_t(value >> 24);
}

// Resets what the setters do not assign themselves. Flags, Code, Number and the colour still hold
// the old values here and must be set by the caller.
void TColorData::ClearForSetter() {
    FreeTexts();
    Tags.Clear();
    Reserved0 = 0;
    Reserved1 = 0;
    Reserved2[0] = Reserved2[1] = Reserved2[2] = 0;
}

void TColorData::SetBookColor(uint16_t kind, uint16_t code, uint8_t number, uint8_t r, uint8_t g,
                              uint8_t b) {
    ClearForSetter();
    SetFlags(kind);
    Code = code;
    Number = number;
    StoreRgb(*this, r, g, b);
}

void TColorData::SetNormal(uint8_t r, uint8_t g, uint8_t b) {
    SetBookColor(ckNormal, 0, 0, r, g, b);
}

void TColorData::SetPrinterColor(uint16_t code, uint8_t number, uint8_t r, uint8_t g, uint8_t b) {
    // Shares its kind with SetNormal, which passes 0 for code and number; only those two fields
    // can tell a printer colour from a plain one.
    SetBookColor(ckNormal, code, number, r, g, b);
}
void TColorData::SetPantone1000(uint16_t code, uint8_t number, uint8_t r, uint8_t g, uint8_t b) {
    SetBookColor(ckPantone1000, code, number, r, g, b);
}
void TColorData::SetPantoneTextile(uint16_t code, uint8_t number, uint8_t r, uint8_t g, uint8_t b) {
    SetBookColor(ckPantoneTextile, code, number, r, g, b);
}
void TColorData::SetQBStandardColor(uint16_t code, uint8_t number, uint8_t r, uint8_t g,
                                    uint8_t b) {
    SetBookColor(ckQBStandard, code, number, r, g, b);
}
void TColorData::SetQBTextileColor(uint16_t code, uint8_t number, uint8_t r, uint8_t g, uint8_t b) {
    SetBookColor(ckQBTextile, code, number, r, g, b);
}
void TColorData::SetPantoneColor(uint16_t code, uint8_t number, uint8_t r, uint8_t g, uint8_t b) {
    SetBookColor(ckPantoneColor, code, number, r, g, b);
}

void TColorData::SetUserColor(uint16_t code, uint8_t number, uint8_t r, uint8_t g, uint8_t b,
                              const std::optional<QString>& fileName,
                              const std::optional<QString>& colorName) {
    // This call empties FileName and ColorName and replaces Flags, so the texts and their bits
    // have to come after it. For the same reason the arguments must not refer to this record's own
    // texts. An empty text counts as given and sets its bit.
    SetBookColor(kColorUser, code, number, r, g, b);
    if (fileName) {
        FileName = *fileName;
        Flags |= kColorHasFileName;
    }
    if (colorName) {
        ColorName = *colorName;
        Flags |= kColorHasName;
    }
}

void TColorData::SetFromLegacyEntry(const uint8_t entry[8]) {
    ClearForSetter();
    const uint8_t kind = entry[0];
    const uint8_t r = Widen6BitChannel(entry[1]);
    const uint8_t g = Widen6BitChannel(entry[2]);
    const uint8_t b = Widen6BitChannel(entry[3]);
    // A kind above 2 is kept as a plain colour: its RGB is used, its code and number are dropped.
    if (kind <= 2) {
        Flags = kind;
        Code = static_cast<uint16_t>(entry[4] | (entry[5] << 8));
        Number = entry[6];
    } else {
        Flags = 0;
        Code = 0;
        Number = 0;
    }
    StoreRgb(*this, r, g, b);
    // Has to come last, as it works on the Flags and Code stored above.
    ConvertLegacyKind();
}

void TColorData::ConvertLegacyKind() {
    switch (Kind()) {
    case ckPantone1000: {
        Flags = static_cast<uint16_t>(Flags + 2);
        const auto* end = std::end(kOldPageCodes);
        // Page 30 stands at index 4 and becomes page 24. A code that is not in the table stays as
        // it is, although the kind has already moved on.
        const auto* it = std::find(std::begin(kOldPageCodes), end, Code);
        if (it != end) Code = static_cast<uint16_t>(20 + (it - std::begin(kOldPageCodes)));
        break;
    }
    case ckPantoneTextile:
        Flags = static_cast<uint16_t>(Flags + 2);
        Code = static_cast<uint16_t>(Code + 1000);
        break;
    default:
        break;
    }
}

bool TColorData::ReadFrom(BinaryReader& file, int form) {
    if (form < 0) return file.ok();
    // Starting from a copy leaves this record untouched when the read fails. It also means that
    // fields a form does not store, such as Values in forms 0 and 1, keep what the record held
    // before.
    TColorData read(*this);
    read.FreeTexts();
    read.Tags.Clear();
    bool ok;
    if (form == 0)
        ok = read.ReadForm0(file);
    else if (form == 1)
        ok = read.ReadForm1(file);
    else
        ok = read.ReadForm2(file);
    if (!ok || !file.ok()) {
        // Marks the reader as failed too, so a caller that looks only at file.ok() after several
        // reads still notices.
        file.Fail();
        return false;
    }
    read.ConvertLegacyKind();
    *this = std::move(read);
    return true;
}

// The record is 10 bytes long, one of them a skipped byte between number and colour. Members are
// assigned only after all of it has been read.
bool TColorData::ReadForm0(BinaryReader& file) {
    const uint16_t flags = file.U16();
    const uint16_t code = file.U16();
    const uint8_t number = file.U8();
    file.Skip(1);
    uint8_t color[4];
    file.Read(color, 4);
    if (!file.ok()) return false;
    // Form 0 holds no texts, so it cannot announce any.
    Flags = static_cast<uint16_t>(flags & ~(kColorHasName | kColorHasFileName));
    Code = code;
    Number = number;
    std::memcpy(Color, color, 4);
    return true;
}

bool TColorData::ReadForm1(BinaryReader& file) {
    const uint16_t stored = file.U16();
    const uint16_t code = file.U16();
    const uint8_t number = file.U8();
    uint8_t color[4];
    file.Read(color, 4);
    if (!file.ok()) return false;
    const uint16_t kind = stored & kColorKindMask;
    QByteArray fileName, colorName, pantoneCode;
    // A user colour has both counts in the stream even when the texts are empty, file name first.
    if (stored & kForm1User) {
        if (!ReadCountedAnsi(file, fileName) || !ReadCountedAnsi(file, colorName)) return false;
    }
    bool hasPantoneCode = false;
    TAdditionalColorData tags;
    bool listFound = false;
    if (kind == ckPantoneLibrary) {
        // The code text is missing behind a protected record, so reading a count there would
        // consume bytes of the tag list or of the next field.
        if (!(stored & kForm1Protected)) {
            if (!ReadCountedAnsi(file, pantoneCode)) return false;
            hasPantoneCode = !pantoneCode.isEmpty();
        }
        if (!ReadTagList(file, tags, listFound)) return false;
    }

    uint16_t flags;
    // The stored bits 0x10 and 0x80 are translated into kColorUser and kColorProtected. Without
    // either of them the stored flags are kept, less the text bits, which are set again below for
    // texts that were really found.
    if (stored & kForm1User)
        flags = static_cast<uint16_t>(kind | kColorUser |
                                      ((stored & kForm1Protected) ? kColorProtected : 0));
    else if (stored & kForm1Protected)
        flags = static_cast<uint16_t>(kind | kColorProtected);
    else
        flags = static_cast<uint16_t>(stored & ~(kColorHasName | kColorHasFileName));
    Flags = flags;
    Code = code;
    Number = number;
    std::memcpy(Color, color, 4);
    // WriteForm1 stores a missing text as a count of 0, so an empty text is read back as no text.
    if (!fileName.isEmpty()) {
        FileName = AnsiToText(fileName);
        Flags |= kColorHasFileName;
    }
    if (!colorName.isEmpty()) {
        ColorName = AnsiToText(colorName);
        Flags |= kColorHasName;
    }
    // A list that was found wins over the code text, even if the list is empty. Otherwise the code
    // becomes a tag of single bytes with its zero included: "ABC" is stored with a count of 4.
    if (listFound) {
        Tags = std::move(tags);
    } else if (hasPantoneCode) {
        QByteArray withZero = pantoneCode;
        withZero.append('\0');
        Tags.AddTag(kTagPantoneCode, 2, static_cast<uint32_t>(withZero.size()),
                    withZero.constData());
    }
    return true;
}

bool TColorData::ReadForm2(BinaryReader& file) {
    file.U32(); // written as 1, carries nothing
    const uint8_t reserved0 = file.U8();
    const uint16_t flags = file.U16();
    const uint16_t code = file.U16();
    const uint8_t number = file.U8();
    const uint8_t reserved1 = file.U8();
    uint16_t reserved2[3];
    for (uint16_t& v : reserved2)
        v = file.U16();
    uint8_t color[4];
    file.Read(color, 4);
    double values[4];
    for (double& v : values)
        v = file.F64();
    if (!file.ok()) return false;
    std::optional<QString> colorName, fileName;
    // The colour name comes first here, the reverse of form 1.
    if ((flags & kColorHasName) && !ReadCountedUtf16(file, colorName)) return false;
    if ((flags & kColorHasFileName) && !ReadCountedUtf16(file, fileName)) return false;
    TAdditionalColorData tags;
    bool listFound = false;
    // No flag announces the list. Whether one is there is decided from the bytes, or from the
    // reader's answers if it has been given any.
    if (!ReadTagList(file, tags, listFound)) return false;

    Reserved0 = reserved0;
    Flags = static_cast<uint16_t>(flags & ~(kColorHasName | kColorHasFileName));
    Code = code;
    Number = number;
    Reserved1 = reserved1;
    std::memcpy(Reserved2, reserved2, sizeof Reserved2);
    std::memcpy(Color, color, 4);
    std::memcpy(Values, values, sizeof Values);
    ColorName = std::move(colorName);
    FileName = std::move(fileName);
    // The bits follow the texts and not the stored flags: a bit whose text had a count of 0 is
    // dropped.
    if (ColorName) Flags |= kColorHasName;
    if (FileName) Flags |= kColorHasFileName;
    Tags = std::move(tags);
    return true;
}

// Form 1 gets its own layout; any other number is written as form 2. Without tagListAlways a
// form-1 record loses all its tags but the PANTONE code, which WriteForm1 stores as a text.
bool TColorData::WriteTo(BinaryWriter& file, int form, bool tagListAlways) const {
    if (form == 1) {
        if (!WriteForm1(file)) return false;
        // Form 1 has a list only behind a PANTONE library record.
        return Kind() == ckPantoneLibrary && tagListAlways ? WriteTags(file, true) : file.ok();
    }
    return WriteForm2(file, tagListAlways);
}

bool TColorData::WriteForm1(BinaryWriter& file) const {
    const bool user = (Flags & kColorUser) != 0;
    // The protected bit is not stored. ReadForm1 therefore expects the code text that is written
    // below for a library colour; setting the bit would make it skip that text.
    file.U16(static_cast<uint16_t>(Kind() | (user ? kForm1User : 0)));
    file.U16(Code);
    file.U8(Number);
    file.Write(Color, 4);
    if (user) {
        if (!WriteCountedBytes(file, FileName ? TextToAnsi(*FileName) : QByteArray())) return false;
        if (!WriteCountedBytes(file, ColorName ? TextToAnsi(*ColorName) : QByteArray()))
            return false;
    }
    if (Kind() == ckPantoneLibrary) {
        QByteArray code;
        if (const QByteArray* data = Tags.GetTagData(kTagPantoneCode)) {
            // The tag data may end in a zero, which the counted text leaves out and ReadForm1
            // appends again.
            const qsizetype zero = data->indexOf('\0');
            code = zero >= 0 ? data->left(zero) : *data;
        }
        if (!WriteCountedBytes(file, code)) return false;
    }
    return file.ok();
}

bool TColorData::WriteForm2(BinaryWriter& file, bool tagListAlways) const {
    // The text bits are written from the texts themselves, so a reader never
    // looks for a text that is not there.
    uint16_t flags = static_cast<uint16_t>(Flags & ~(kColorHasName | kColorHasFileName));
    if (ColorName) flags |= kColorHasName;
    if (FileName) flags |= kColorHasFileName;
    // ReadForm2 ignores this value, but SkipColourRecordBody counts anything other than 1 as
    // unusual.
    file.U32(1);
    file.U8(Reserved0);
    file.U16(flags);
    file.U16(Code);
    file.U8(Number);
    file.U8(Reserved1);
    for (uint16_t v : Reserved2)
        file.U16(v);
    file.Write(Color, 4);
    for (double v : Values)
        file.F64(v);
    if (ColorName && !WriteCountedUtf16(file, *ColorName)) return false;
    if (FileName && !WriteCountedUtf16(file, *FileName)) return false;
    return WriteTags(file, tagListAlways);
}

bool TColorData::ReadTags(BinaryReader& file) {
    TAdditionalColorData tags;
    bool found = false;
    if (!ReadTagList(file, tags, found)) return false;
    // Adds to the tags already present, unlike ReadFrom, which starts with an empty list. Nothing
    // is added when the list could not be read to its end.
    for (int i = 0; i < tags.Count(); ++i) {
        const TAdditionalColorDataTag& tag = tags.Tag(i);
        Tags.AddTag(tag.Id, tag.Type, tag.Count, tag.Data.constData());
    }
    return true;
}

bool TColorData::WriteTags(BinaryWriter& file, bool always) const {
    // Without always, an empty list leaves no bytes at all. With it, the marker and a count of 0
    // are written, 5 bytes in total.
    if (Tags.IsEmpty() && !always) return file.ok();
    // A reader takes a longer list for no list at all and would lose its place.
    if (Tags.Count() > kMaxTagsInList) {
        file.Fail();
        return false;
    }
    file.U8(kTagMarker);
    file.I32(Tags.Count());
    for (int i = 0; i < Tags.Count(); ++i) {
        const TAdditionalColorDataTag& tag = Tags.Tag(i);
        file.U16(tag.Id);
        file.U16(tag.Type);
        file.U32(tag.Count);
        file.Bytes(tag.Data);
    }
    return file.ok();
}

bool TColorData::SkipTags(BinaryReader& file) {
    TAdditionalColorData tags;
    bool found = false;
    // Also true when there is no list, in which case the stream has not moved.
    return ReadTagList(file, tags, found);
}

// Tells whether a whole list could start here, without consuming it. One tag of type 3 with 4
// elements measures 5 + 8 + 8 = 21 bytes. The checks mirror ReadTagList and have to change
// together with it.
bool TColorData::MeasureTags(BinaryReader& file, TagListShape& shape) {
    shape = TagListShape();
    const int64_t start = file.Pos();
    // Every length is checked before it is read, so that the reader never
    // fails here and is put back where it was.
    auto fits = [&] {
        if (file.Remaining() < 5 || !file.ok()) return false;
        const uint8_t marker = file.U8();
        if (marker != kTagMarker && marker != kOldTagMarker) return false;
        const int32_t count = file.I32();
        if (count < 0 || count > kMaxTagsInList) return false;
        shape.Count = count;
        for (int32_t i = 0; i < count; ++i) {
            if (file.Remaining() < 8) return false;
            file.U16();
            const int width = TAdditionalColorData::GetTypeSize(StoredTagType(file.U16()));
            const uint32_t n = file.U32();
            // An empty tag of unknown type has no data to skip, but it is reported in the shape;
            // one with elements rules out a list.
            if (width < 0) {
                if (n != 0) return false;
                shape.Unmeasured = true;
                continue;
            }
            const int64_t size = static_cast<int64_t>(n) * width;
            if (size > file.Remaining() || !file.Skip(size)) return false;
        }
        return file.ok();
    };
    const bool whole = fits();
    // Must be taken before the seek back. When the list does not fit, this is how far the check
    // got.
    shape.Bytes = file.Pos() - start;
    file.Seek(start);
    return whole;
}

bool TColorData::SkipRecords(BinaryReader& file, int form, int64_t n) {
    if (form < 0 || n <= 0) return file.ok();
    // Records vary in length because of texts and tags, so each one has to be read in full to find
    // the next. One scratch record serves for all of them.
    TColorData scratch;
    for (int64_t i = 0; i < n; ++i)
        if (!scratch.ReadFrom(file, form)) return false;
    return true;
}

bool TColorData::operator==(const TColorData& other) const {
    return Reserved0 == other.Reserved0 && Flags == other.Flags && Code == other.Code &&
           Number == other.Number && Reserved1 == other.Reserved1 &&
           std::memcmp(Reserved2, other.Reserved2, sizeof Reserved2) == 0 &&
           std::memcmp(Color, other.Color, sizeof Color) == 0 &&
           std::memcmp(Values, other.Values, sizeof Values) == 0 && FileName == other.FileName &&
           ColorName == other.ColorName && Tags == other.Tags;
}

// ---------------------------------------------------------------------------
// TSearchColor

int TSearchColor::TestColor(uint8_t r, uint8_t g, uint8_t b) {
    // Returns 2 for an exact match, 1 for a new best candidate and 0 otherwise. BestSum and
    // BestLargest carry over between calls, so each search has to begin with fresh values.
    const int dR = std::abs(int(r) - int(R));
    const int dG = std::abs(int(g) - int(G));
    const int dB = std::abs(int(b) - int(B));
    const int sum = dR + dG + dB;
    // An exact match leaves the best values alone; no later colour can be closer, so the caller
    // may stop.
    if (sum == 0) return 2;
    if (sum != BestSum) {
        if (sum > BestSum) return 0;
        // With equal sums the more even difference wins: 10, 10, 10 replaces 30, 0, 0, since its
        // largest part is smaller.
        BestSum = static_cast<uint16_t>(sum);
    } else if (!(dR < BestLargest && dG < BestLargest && dB < BestLargest)) {
        return 0;
    }
    BestLargest = static_cast<uint16_t>(std::max({dR, dG, dB}));
    return 1;
}

// ---------------------------------------------------------------------------
// Conversions

double MinOf3(double a, double b, double c) {
    return std::min(a, std::min(b, c));
}
double MaxOf3(double a, double b, double c) {
    return std::max(a, std::max(b, c));
}

// Gives one channel's level at hue h, between the low level m1 and the high level m2; note that m2
// is passed first. It rises up to 60 degrees, stays high to 180 and falls until 240, so 30 and 210
// both give the midpoint. The hue is wrapped once only, which is enough for the shifts of 120 in
// HlsToRgb.
double HueToValue(double h, double m2, double m1) {
    if (h > 360.0)
        h -= 360.0;
    else if (h < 0.0)
        h += 360.0;
    if (h < 60.0) return m1 + (m2 - m1) * h / 60.0;
    if (h < 180.0) return m2;
    if (h < 240.0) return m1 + (m2 - m1) * (240.0 - h) / 60.0;
    return m1;
}

void HlsToRgb(double h, double l, double s, uint8_t& r, uint8_t& g, uint8_t& b) {
    const double m2 = l <= 0.5 ? l * (1.0 + s) : l + s - l * s;
    const double m1 = 2.0 * l - m2;
    // A grey ignores the hue, which keeps kUndefinedHue from RgbToHls out of the arithmetic below.
    if (s == 0.0) {
        r = g = b = CutToByte(std::floor(l * 255.0));
        return;
    }
    // Red and blue read the same curve 120 degrees to either side of green. With h 0, l 0.5 and s
    // 1 the levels are 1 and 0, and the result is 255, 0, 0.
    r = CutToByte(std::floor(255.0 * HueToValue(h + 120.0, m2, m1)));
    g = CutToByte(std::floor(255.0 * HueToValue(h, m2, m1)));
    b = CutToByte(std::floor(255.0 * HueToValue(h - 120.0, m2, m1)));
}

void RgbToHls(uint8_t r8, uint8_t g8, uint8_t b8, double& h, double& l, double& s) {
    const double r = r8 / 255.0;
    const double g = g8 / 255.0;
    const double b = b8 / 255.0;
    const double max = MaxOf3(r, g, b);
    const double min = MinOf3(r, g, b);
    l = (max + min) / 2.0;
    // Greys leave early, because delta would be 0 and is divided by below.
    if (max == min) {
        s = 0.0;
        h = kUndefinedHue;
        return;
    }
    const double delta = max - min;
    s = l <= 0.5 ? delta / (max + min) : delta / (2.0 - max - min);
    // The largest channel picks the base of 0, 2 or 4 sextants and the other two shift it. For
    // 255, 0, 128 this gives about -0.5, so -30 degrees, which the last line turns into 330.
    if (r == max)
        h = (g - b) / delta;
    else if (g == max)
        h = 2.0 + (b - r) / delta;
    else
        h = 4.0 + (r - g) / delta;
    h *= 60.0;
    if (h < 0.0) h += 360.0;
}

uint32_t PackRGB(uint8_t r, uint8_t g, uint8_t b) {
    // Red goes into the low byte: 0x12, 0x34, 0x56 become 0x563412. HlsToRgbValue and
    // RgbValueToHls use the opposite order, 0x123456.
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}

void UnpackRGB(uint32_t colorref, uint8_t& r, uint8_t& g, uint8_t& b) {
    r = uint8_t(colorref);
    g = uint8_t(colorref >> 8);
    b = uint8_t(colorref >> 16);
}

uint32_t HlsToColorRef(double h, double l, double s) {
    uint8_t r, g, b;
    HlsToRgb(h, l, s, r, g, b);
    return PackRGB(r, g, b);
}

void ColorRefToHls(uint32_t colorref, double& h, double& l, double& s) {
    uint8_t r, g, b;
    UnpackRGB(colorref, r, g, b);
    RgbToHls(r, g, b, h, l, s);
}

uint32_t HlsToRgbValue(double h, double l, double s) {
    uint8_t r, g, b;
    HlsToRgb(h, l, s, r, g, b);
    return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

void RgbValueToHls(uint32_t value, double& h, double& l, double& s) {
    RgbToHls(uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value), h, l, s);
}

uint32_t SwapRedBlue(uint32_t v) {
    // Turns one packing order into the other; a second call restores the low 24 bits. The top byte
    // is dropped.
    return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

uint32_t UnpackColor555(uint32_t v) {
    // Repeating the top bits of a field in the low ones spreads 0 to 31 over the full byte: 31
    // becomes 255 and 16 becomes 132. A plain shift would end at 248.
    const auto widen = [](uint32_t f) { return (f << 3) | (f >> 2); };
    return widen(v & 0x1F) | (widen((v >> 5) & 0x1F) << 8) | (widen((v >> 10) & 0x1F) << 16);
}

uint16_t PackColor555(uint32_t v) {
    // Keeps the top five bits of each channel, so packing an unpacked value gives back its 15
    // bits.
    return static_cast<uint16_t>(((v >> 3) & 0x1F) | (((v >> 11) & 0x1F) << 5) |
                                 (((v >> 19) & 0x1F) << 10));
}

uint32_t ContrastTextColor(uint32_t v) {
    const uint32_t sum = (v & 0xFF) + ((v >> 8) & 0xFF) + ((v >> 16) & 0xFF);
    // 384 is three times 128: 0x808080 gets black text, 0x7F7F7F with a sum of 381 gets white. The
    // channels count equally, so either byte order will do.
    return sum >= 384 ? 0x000000 : 0xFFFFFF;
}

uint8_t Widen6BitChannel(uint8_t v) {
    // Values above 63 are limited first, since 64 shifted by two would no longer fit the byte and
    // turn dark. 63 becomes 255 and 32 becomes 130.
    v = std::min<uint8_t>(v, 63);
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}
