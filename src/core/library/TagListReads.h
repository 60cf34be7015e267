#pragma once
// Reading blocks of colour records whose optional tag lists only what follows
// them tells apart from the next field. A record without a list may be
// followed by a field whose bytes look like one (0xFF or 0x32, then a small
// count). The reader of such a block first looks at the stream to choose,
// for every place where a list may begin, whether it takes it (a search of
// its own, over the block's layout), and then reads the block once with
// those answers.
#include "ErrorCode.h"

#include <cstdint>
#include <functional>
#include <vector>

class BinaryReader;

// The record logged when a block read whole in more than one way and the
// preferred reading was taken: no severity, the read went through.
inline constexpr ErrorCode kTagListReadingChosen = 0x00000104;

// Reads with read from where file stands, its tag lists taken as answers
// say, in the order the read meets them. A read that asks about more or
// fewer places than it was given answers for, or ends elsewhere than end,
// has not read what was chosen: it fails with 0x40000104 (logged with
// function).
ErrorCode ReadWithAnswers(BinaryReader& file, std::vector<bool> answers, int64_t end,
                          const std::function<ErrorCode(BinaryReader&)>& read,
                          const char* function);

// How a stored colour record departs from what the format's writers write:
// each writer puts 1 in front of a form-2 record and leaves the flag bits
// 0x0FF0 and the fourth colour byte 0; form 1 stores only the kind, 0x10 and
// 0x80 in its flags.
struct ColourRecordLook {
    int Unlike = 0;           // fields unlike a writer's
    bool MayHaveList = false; // the form keeps a list behind this record
};

// Moves over one colour record of a form without its tag list, as
// TColorData::ReadFrom reads it. False, and the reader failed, when the
// record is short or impossible.
bool SkipColourRecordBody(BinaryReader& file, int form, ColourRecordLook& look);
