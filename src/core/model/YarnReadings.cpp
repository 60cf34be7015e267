#include "YarnReadings.h"

#include "ArrangeDatas.h"
#include "BinaryStream.h"
#include "ErrorLog.h"
#include "TagListReads.h"
#include "Tclrutil.h"
#include "Yarn.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace {

constexpr int kMostGrades = std::numeric_limits<int16_t>::max();
constexpr int kTreeLevels = kMaxYarnTreeDepth + 1;
constexpr int kRowBytes = 40;
constexpr int kOldRowBytes = 28;

// Random access to a device for a search that reads back and forth within a
// few kilobytes: whole chunks are kept, so that the device is read once for
// each.
class DeviceWindow : public QIODevice {
public:
    explicit DeviceWindow(QIODevice& source) : source_(source), size_(source.size()) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return size_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        qint64 done = 0;
        qint64 at = pos();
        while (done < maxSize && at < size_) {
            const qint64 start = at / kChunk * kChunk;
            if (start != chunkStart_) {
                chunkStart_ = -1;
                if (!source_.seek(start)) break;
                chunk_ = source_.read(std::min(kChunk, size_ - start));
                if (chunk_.isEmpty()) break;
                chunkStart_ = start;
            }
            const qint64 n = std::min(maxSize - done, qint64(chunk_.size()) - (at - start));
            if (n <= 0) break;
            std::memcpy(data + done, chunk_.constData() + (at - start), size_t(n));
            done += n;
            at += n;
        }
        return done > 0 || maxSize == 0 ? done : -1;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    static constexpr qint64 kChunk = 64 * 1024;
    QIODevice& source_;
    qint64 size_;
    QByteArray chunk_;
    qint64 chunkStart_ = -1;
};

// What a reading reads next.
enum class Phase : uint8_t {
    BlockHead,   // yarn count and slot mask
    NextSlot,    // the next slot of the mask, or the rows
    Body,        // a yarn body's name and fixed fields
    NodeHead,    // a component record's head
    NodeColours, // its colour records
    NodePairs,   // its pairs, then its components
    NodeDone,    // back to the component that holds it
    BodyTail,    // thickness and pixels
    SlotTail,    // dye colour, or the colourway mask
    Colourways,  // colour numbers and colour records
    Rows,        // the row lists
    Done,
};

// Where a reading stands: two readings in the same state read the same from
// here on. Fields that no longer matter are kept 0.
struct State {
    int64_t Pos = 0;
    int64_t PixelBytes = 0;
    int32_t ColoursLeft = 0; // of the component, or of the colourway
    int32_t Grades = 0;      // the yarn's colours so far
    Phase At = Phase::BlockHead;
    uint8_t SlotsLeft = 0;
    uint8_t Dyed = 0;
    uint8_t Ply = 0;  // of the component being read
    uint8_t Open = 0; // plied components whose components are being read
    uint8_t ColourwaysLeft = 0;
    std::array<uint8_t, kTreeLevels> ComponentsLeft{};
    bool operator==(const State&) const = default;
};

struct Cost {
    int64_t Empty = 0;   // empty lists taken
    int64_t Missing = 0; // records without a list
    int64_t Left = 0;    // lists of tags not taken
    // Against the one writer or the other, whichever the reading fits better.
    int64_t Total() const { return std::min(Empty, Missing); }
};

struct Reading {
    State At;
    Cost Spent;
    int64_t Chain = -1; // its last answer in the store, -1 before the first
    int64_t Serial = 0; // readings made earlier are preferred on a full tie
    bool Rivalled = false;
};

// Readings that fit one writer throughout (a list behind every record, or
// no empty list anywhere) come before readings that mix the two; of those,
// this program's writer (a list behind every record) comes first, so that
// its own files always read as written.
bool OneWriter(const Cost& c) {
    return c.Missing == 0 || c.Empty == 0;
}

bool Preferred(const Reading& a, const Reading& b) {
    const bool oneA = OneWriter(a.Spent), oneB = OneWriter(b.Spent);
    if (oneA != oneB) return oneA;
    if (a.Spent.Total() != b.Spent.Total()) return a.Spent.Total() < b.Spent.Total();
    const bool allA = a.Spent.Missing == 0, allB = b.Spent.Missing == 0;
    if (allA != allB) return allA;
    if (a.Spent.Empty != b.Spent.Empty) return a.Spent.Empty < b.Spent.Empty;
    if (a.Spent.Left != b.Spent.Left) return a.Spent.Left < b.Spent.Left;
    return a.Serial < b.Serial;
}

class Search {
public:
    // bytes: the whole device's contents where they are at hand in memory
    // (a buffer, a mapped file), read in place; else it is read in chunks.
    Search(QIODevice& device, const TYarnLayout& layout, const char* bytes)
        : window_(device), bytes_(bytes), size_(device.size()), layout_(layout),
          start_(device.pos()), budget_(int64_t(kMostYarnReadings) *
                                        (std::max<int64_t>(device.size() - start_, 0) + 64)) {}

    std::vector<TYarnReading> Run(TYarnSearchStats& stats) {
        Reading first;
        first.At.Pos = start_;
        first.At.At = layout_.SlotCount > 0 ? Phase::BlockHead : Phase::Body;
        live_.push_back(first);
        while (!live_.empty()) {
            if (reads_ > budget_) {
                stats.GaveUp = true;
                break;
            }
            // The reading furthest behind goes first: no reading made later
            // stands where it stands.
            const auto behind = std::min_element(
                live_.begin(), live_.end(),
                [](const Reading& a, const Reading& b) { return a.At.Pos < b.At.Pos; });
            Reading reading = *behind;
            *behind = live_.back();
            live_.pop_back();
            Step(reading);
            stats.MostReadings = std::max(stats.MostReadings, int(live_.size()));
            if (int64_t(answers_.size()) > compactAt_) Compact();
        }
        stats.Reads = reads_;
        stats.Places = places_;
        stats.WholeReadings = whole_;
        std::vector<TYarnReading> results;
        if (stats.GaveUp) return results;
        std::sort(finished_.begin(), finished_.end(), Preferred);
        for (const Reading& reading : finished_) {
            TYarnReading result;
            for (int64_t i = reading.Chain; i >= 0; i = Previous(i))
                result.Answers.push_back((answers_[size_t(i)] & 1) != 0);
            std::reverse(result.Answers.begin(), result.Answers.end());
            result.End = reading.At.Pos;
            result.Rivalled = whole_ > 1 || reading.Rivalled;
            result.EmptyLists = reading.Spent.Empty;
            result.MissingLists = reading.Spent.Missing;
            results.push_back(std::move(result));
        }
        return results;
    }

private:
    int ColourForm() const { return layout_.BodyVersion < kYarnBodyVersion120 ? 1 : 2; }

    // An answer is stored as one number: the previous answer's index + 1,
    // shifted, and the answer in bit 0.
    static uint64_t Packed(int64_t previous, bool take) {
        return (uint64_t(previous + 1) << 1) | (take ? 1 : 0);
    }
    int64_t Previous(int64_t i) const { return int64_t(answers_[size_t(i)] >> 1) - 1; }

    int64_t Answer(int64_t chain, bool take) {
        answers_.push_back(Packed(chain, take));
        return int64_t(answers_.size()) - 1;
    }

    // Keeps only the answers of the readings still followed.
    void Compact() {
        std::vector<int64_t> index(answers_.size(), -1);
        auto mark = [&](int64_t i) {
            for (; i >= 0 && index[size_t(i)] == -1; i = Previous(i))
                index[size_t(i)] = -2;
        };
        for (const Reading& reading : live_)
            mark(reading.Chain);
        for (const Reading& reading : finished_)
            mark(reading.Chain);
        std::vector<uint64_t> kept;
        for (size_t i = 0; i < answers_.size(); ++i) {
            if (index[i] != -2) continue;
            const int64_t previous = Previous(int64_t(i));
            index[i] = int64_t(kept.size());
            kept.push_back(Packed(previous < 0 ? -1 : index[size_t(previous)], answers_[i] & 1));
        }
        auto move = [&](Reading& reading) {
            if (reading.Chain >= 0) reading.Chain = index[size_t(reading.Chain)];
        };
        for (Reading& reading : live_)
            move(reading);
        for (Reading& reading : finished_)
            move(reading);
        answers_ = std::move(kept);
        compactAt_ = 2 * int64_t(answers_.size()) + 4096;
    }

    void Add(Reading reading) {
        reading.Serial = serial_++;
        for (Reading& other : live_) {
            if (!(other.At == reading.At)) continue;
            // Both read the same from here: whichever reads whole, so does
            // the other.
            if (Preferred(reading, other)) other = reading;
            other.Rivalled = true;
            return;
        }
        live_.push_back(reading);
        if (live_.size() > size_t(kMostYarnReadings)) {
            const auto worst = std::max_element(live_.begin(), live_.end(), Preferred);
            *worst = live_.back();
            live_.pop_back();
        }
    }

    // The whole readings are all kept, up to the bound: the reader of the
    // block judges them by what follows it.
    void Finish(const Reading& reading) {
        ++whole_;
        finished_.push_back(reading);
        if (finished_.size() > size_t(kMostYarnReadings)) {
            const auto worst = std::max_element(finished_.begin(), finished_.end(), Preferred);
            *worst = finished_.back();
            finished_.pop_back();
        }
    }

    // A colour record, then the place where its list may begin: the reading
    // goes on without a list where none may begin, else it is split. False
    // when the reading ends here: split, or a record unlike a writer's.
    bool Colour(BinaryReader& in, Reading& reading) {
        ++reads_;
        ColourRecordLook look;
        if (!SkipColourRecordBody(in, ColourForm(), look) || look.Unlike > 0) return false;
        if (!look.MayHaveList) return true;
        TagListShape shape;
        if (!TColorData::MeasureTags(in, shape)) {
            ++reading.Spent.Missing;
            return true;
        }
        ++places_;
        // No writer makes a tag of a type without an element width.
        if (!shape.Unmeasured) {
            Reading take = reading;
            take.At.Pos = in.Pos() + shape.Bytes;
            take.Spent.Empty += shape.Count == 0 ? 1 : 0;
            take.Chain = Answer(reading.Chain, true);
            Add(take);
        }
        Reading leave = reading;
        leave.At.Pos = in.Pos();
        ++leave.Spent.Missing;
        leave.Spent.Left += shape.Count > 0 ? 1 : 0;
        leave.Chain = Answer(reading.Chain, false);
        Add(leave);
        return false;
    }

    // The rows of one list; false when they cannot be read, or hold a
    // field unlike a writer's: a repeat mode beyond Center, a seersucker
    // mark other than 0 and 1, reserved bytes other than 0.
    bool RowList(BinaryReader& in) {
        ++reads_;
        const int size = layout_.FullRows ? kRowBytes : kOldRowBytes;
        const int32_t count = in.I32();
        if (!in.ok() || count < 0 || !in.Need(int64_t(count) * size)) return false;
        const QByteArray rows = in.Bytes(int64_t(count) * size);
        if (!in.ok()) return false;
        reads_ += count;
        for (int32_t i = 0; i < count; ++i) {
            const auto* row =
                reinterpret_cast<const uint8_t*>(rows.constData()) + int64_t(i) * size;
            if (row[1] > kMaxYarnCode || row[2] > rmCenter) return false;
            if (!layout_.FullRows) continue;
            if (row[36] > 1) return false;
            for (int at : {4, 5, 6, 7, 20, 21, 22, 23, 37, 38, 39})
                if (row[at] != 0) return false;
        }
        return true;
    }

    // Advances the reading to the next place where a list may begin, to
    // its end, or to where it cannot go on.
    void Step(Reading reading) {
        BinaryReader in = bytes_ ? BinaryReader(bytes_, size_, 0) : BinaryReader(window_);
        State& s = reading.At;
        if (!in.Seek(s.Pos)) return;
        const int version = layout_.BodyVersion;
        for (;;) {
            switch (s.At) {
            case Phase::BlockHead: {
                ++reads_;
                in.I32();
                const uint8_t mask = in.U8();
                if (!in.ok()) return;
                s.SlotsLeft = uint8_t(mask & (layout_.SlotCount < 8 ? 0x0F : 0xFF));
                s.At = Phase::NextSlot;
                break;
            }
            case Phase::NextSlot:
                if (s.SlotsLeft == 0) {
                    s.At = Phase::Rows;
                } else {
                    s.SlotsLeft = uint8_t(s.SlotsLeft & (s.SlotsLeft - 1));
                    s.At = Phase::Body;
                }
                break;
            case Phase::Body: {
                ++reads_;
                if (layout_.Names) {
                    const int32_t length = in.I32();
                    if (!in.ok() || length < 0) return;
                    if (!in.Skip(version < kYarnBodyVersion120 ? length : 2 * int64_t(length)))
                        return;
                }
                in.Skip(1 + 2); // count system, resolution
                const int16_t width = in.I16();
                const int16_t height = in.I16();
                in.Skip(2 + 8); // core thickness, factor
                const uint8_t dyed = in.U8();
                if (!in.ok() || width < 0 || height < 0) return;
                s.Dyed = dyed;
                s.PixelBytes = int64_t(width) * height * (dyed ? 2 : 1);
                s.Grades = 0;
                s.At = Phase::NodeHead;
                break;
            }
            case Phase::NodeHead: {
                ++reads_;
                if (s.Open > kMaxYarnTreeDepth) return;
                const uint8_t head = in.U8();
                const uint8_t spare = in.U8();
                in.Skip(2); // count
                const uint32_t reserved = version >= kYarnBodyVersion110 ? in.U32() : 0;
                in.Skip(8); // twists per inch
                const int16_t colours = in.I16();
                if (!in.ok() || colours < 0) return;
                if ((head & 7) > ytRainbow || spare != 0 || reserved != 0) return;
                s.Ply = uint8_t((head >> 3) & 7);
                if (s.Ply < 2) {
                    s.Grades += colours;
                    if (s.Grades > kMostGrades) return;
                }
                s.ColoursLeft = colours;
                s.At = Phase::NodeColours;
                break;
            }
            case Phase::NodeColours:
                if (s.ColoursLeft == 0) {
                    s.At = Phase::NodePairs;
                    break;
                }
                --s.ColoursLeft;
                if (!Colour(in, reading)) return;
                break;
            case Phase::NodePairs: {
                ++reads_;
                const int16_t pairs = in.I16();
                if (!in.ok() || pairs < 0 || !in.Skip(4 * int64_t(pairs))) return;
                if (s.Ply >= 2) {
                    s.ComponentsLeft[s.Open++] = s.Ply;
                    s.At = Phase::NodeHead;
                } else {
                    s.At = Phase::NodeDone;
                }
                s.Ply = 0;
                break;
            }
            case Phase::NodeDone:
                if (s.Open == 0)
                    s.At = Phase::BodyTail;
                else if (--s.ComponentsLeft[s.Open - 1] > 0)
                    s.At = Phase::NodeHead;
                else
                    --s.Open;
                break;
            case Phase::BodyTail:
                ++reads_;
                if (version >= kYarnBodyVersion110) in.Skip(8);
                if (!in.Skip(s.PixelBytes)) return;
                s.PixelBytes = 0;
                s.At = layout_.SlotCount > 0 ? Phase::SlotTail : Phase::Done;
                break;
            case Phase::SlotTail:
                ++reads_;
                if (s.Dyed) {
                    in.I32();
                    s.At = Phase::NextSlot;
                    s.Dyed = 0;
                    s.Grades = 0;
                } else {
                    s.ColourwaysLeft = in.U8();
                    s.ColoursLeft = 0;
                    s.At = Phase::Colourways;
                }
                if (!in.ok()) return;
                break;
            case Phase::Colourways:
                if (s.ColoursLeft == 0) {
                    if (s.ColourwaysLeft == 0) {
                        s.Grades = 0;
                        s.At = Phase::NextSlot;
                    } else {
                        s.ColourwaysLeft = uint8_t(s.ColourwaysLeft & (s.ColourwaysLeft - 1));
                        s.ColoursLeft = s.Grades;
                    }
                    break;
                }
                ++reads_;
                in.I32(); // colour number
                --s.ColoursLeft;
                if (!Colour(in, reading)) return;
                break;
            case Phase::Rows: {
                const int lists = layout_.ProductRows ? 4 : 2;
                for (int i = 0; i < lists; ++i)
                    if (!RowList(in)) return;
                s.At = Phase::Done;
                break;
            }
            case Phase::Done:
                // A lone yarn body is all its stream holds.
                if (!in.ok() || (layout_.SlotCount == 0 && in.Remaining() != 0)) return;
                s.Pos = in.Pos();
                Finish(reading);
                return;
            }
        }
    }

    DeviceWindow window_;
    const char* bytes_;
    int64_t size_;
    TYarnLayout layout_;
    int64_t start_;
    int64_t budget_;
    int64_t reads_ = 0;
    int64_t places_ = 0;
    int64_t serial_ = 0;
    int whole_ = 0;
    std::vector<Reading> live_;
    std::vector<Reading> finished_;
    std::vector<uint64_t> answers_;
    int64_t compactAt_ = 4096;
};

} // namespace

TYarnLayout YarnBlockLayout(uint16_t version) {
    TYarnLayout layout;
    layout.BodyVersion = version < 240   ? kYarnBodyVersion100
                         : version < 270 ? kYarnBodyVersion110
                                         : kYarnBodyVersion120;
    layout.Names = version >= 224;
    layout.SlotCount = version < 240 ? 4 : kYarnSlotCount;
    layout.FullRows = version >= 240;
    layout.ProductRows = version >= 230;
    return layout;
}

TYarnLayout YarnFileLayout(int version) {
    TYarnLayout layout;
    layout.BodyVersion = version;
    layout.Names = false;
    layout.SlotCount = 0;
    return layout;
}

std::vector<TYarnReading> ChooseYarnReadings(QIODevice& device, const TYarnLayout& layout,
                                             TYarnSearchStats* stats) {
    TYarnSearchStats scratch;
    const qint64 start = device.pos();
    // Readings step back and forth across the block: its bytes are read in
    // place where they are in memory or the file can be mapped.
    const char* bytes = nullptr;
    uchar* mapped = nullptr;
    auto* file = qobject_cast<QFile*>(&device);
    if (auto* buffer = qobject_cast<QBuffer*>(&device)) {
        bytes = buffer->data().constData();
    } else if (file && device.size() > 0) {
        mapped = file->map(0, device.size());
        bytes = reinterpret_cast<const char*>(mapped);
    }
    std::vector<TYarnReading> result;
    {
        Search search(device, layout, bytes);
        result = search.Run(stats ? *stats : scratch);
    }
    if (mapped) file->unmap(mapped);
    device.seek(start);
    return result;
}

std::optional<TYarnReading> ChooseYarnReading(QIODevice& device, const TYarnLayout& layout,
                                              TYarnSearchStats* stats) {
    std::vector<TYarnReading> readings = ChooseYarnReadings(device, layout, stats);
    if (readings.empty()) return std::nullopt;
    return std::move(readings.front());
}

ErrorCode ReadChoosingTagLists(BinaryReader& file, const TYarnLayout& layout,
                               const std::function<ErrorCode(BinaryReader&)>& read,
                               const char* function) {
    QIODevice& device = file.Device();
    if (file.Parts() || !file.ok() || device.isSequential()) return read(file);
    std::optional<TYarnReading> chosen = ChooseYarnReading(device, layout);
    if (!chosen) return read(file);
    if (chosen->Rivalled) QB_LOG(kTagListReadingChosen, function);
    return ReadWithAnswers(file, std::move(chosen->Answers), chosen->End, read, function);
}
