#pragma once
// Which tag lists the colour records of a stored yarn arrangement block or
// yarn body carry. The format keeps a list behind a colour record only when
// a writer puts one there: this program always does (an empty one for a
// record without tags), earlier versions and other writers only for records
// with tags. A field behind a record without a list may begin with bytes
// that look like one, so the layout alone does not say where the list ends.
//
// The search follows the readings of the stream side by side, splitting one
// in two at every place where a whole list may begin (taken, left), and
// keeps the readings that read the layout with every field as the format's
// writers write it: colour records as ColourRecordLook says, component heads
// with their spare bytes 0 and a type up to Rainbow, rows with their
// reserved bytes 0, a repeat mode up to Center and a seersucker mark of 0 or
// 1, no tag of a type without an element width. Of those that read it whole
// it ranks first the ones that fit one writer throughout (a list behind
// every record, or no empty list anywhere) over those that mix them, and
// among those this program's writer first, so that its own files always read
// as written; then the fewest lists against either writer, the fewest empty
// lists, the fewest lists of tags left untaken (a field seldom looks like a
// whole list of tags) and the one made first. What follows the block decides
// among them: the reader of the block tries them in this order.
//
// The work is bounded whatever the stream holds: readings that stand at the
// same place in the same state are merged, at most kMostYarnReadings are
// followed at once (the least preferred are dropped), the readings are
// advanced from the one furthest behind, so that none is stepped from one
// place twice, and the search gives up after kMostYarnReadings field reads
// for every byte of the stream.
#include "ErrorCode.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class BinaryReader;
class QIODevice;

inline constexpr int kMostYarnReadings = 16;

// The layout the search follows.
struct TYarnLayout {
    int BodyVersion = 120;   // yarn body version: 100, 110 or 120
    bool Names = true;       // a name in front of every yarn body
    int SlotCount = 8;       // slots of a block; 0 for a lone yarn body that ends the stream
    bool FullRows = true;    // 40-byte rows, else 28-byte ones
    bool ProductRows = true; // the second row set is stored
};

// The layout of a yarn arrangement block of a current-form version (200 to
// 270), and of the body of a yarn file of a version.
TYarnLayout YarnBlockLayout(uint16_t version);
TYarnLayout YarnFileLayout(int version);

struct TYarnReading {
    // For every place where a whole list may begin, in reading order:
    // whether the reading takes it.
    std::vector<bool> Answers;
    int64_t End = 0;       // where the reading ends
    bool Rivalled = false; // another reading read whole too
    int64_t EmptyLists = 0;   // empty lists taken
    int64_t MissingLists = 0; // records without a list
    // A list behind every record, as this program writes.
    bool AllLists() const { return MissingLists == 0; }
    // No writer mixes records without a list and empty lists.
    bool OneWriter() const { return MissingLists == 0 || EmptyLists == 0; }
};

// What a search did, for the tests and the benchmarks.
struct TYarnSearchStats {
    int64_t Reads = 0;    // field reads of all readings
    int64_t Places = 0;   // places where a reading split in two
    int MostReadings = 0; // readings followed at once
    int WholeReadings = 0;
    bool GaveUp = false; // the bound on the work was reached
};

// Searches the stream from the device's position, which is put back: the
// readings that read the layout whole, most preferred first, at most
// kMostYarnReadings. None when no reading reads the layout whole, or when
// the search gave up. The device must allow going back (not sequential).
std::vector<TYarnReading> ChooseYarnReadings(QIODevice& device, const TYarnLayout& layout,
                                             TYarnSearchStats* stats = nullptr);
// The most preferred of them.
std::optional<TYarnReading> ChooseYarnReading(QIODevice& device, const TYarnLayout& layout,
                                              TYarnSearchStats* stats = nullptr);

// Reads with read from where file stands, the stream's tag lists taken as
// the search over the layout chooses; a choice between readings that both
// read whole is logged once (kTagListReadingChosen, with function). Where no
// reading reads whole as writers write, the search gives up or the stream
// cannot go back, read reads the stream as it always did, taking every list
// that may begin, and gives its own status: a file that opened before still
// opens.
ErrorCode ReadChoosingTagLists(BinaryReader& file, const TYarnLayout& layout,
                               const std::function<ErrorCode(BinaryReader&)>& read,
                               const char* function);
