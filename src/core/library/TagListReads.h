#pragma once
// Reading blocks of colour records whose optional tag lists only what follows
// them tells apart from the next field.
#include "ErrorCode.h"

#include <functional>

class BinaryReader;
class TColorData;

// Reads with read from where file stands. A record without a tag list may be
// followed by a field whose bytes look like one (0xFF or 0x32, then a small
// count): the read is made again, leaving out lists it took (OptionalParts),
// until it succeeds and, when given, whole says the stream read whole. Lists
// are taken first, so a block whose records always carry their list reads in
// one go. The failed tries log nothing; when no try does, the first is made
// again so that its result is logged and returned. A stream that cannot go
// back is read once.
ErrorCode ReadDecidingTagLists(BinaryReader& file,
                               const std::function<ErrorCode(BinaryReader&)>& read,
                               const std::function<bool(BinaryReader&)>& whole = {});

// A colour record that another record, or the colour number in front of one,
// follows: their first bytes never make a list's marker and count, so a
// marker behind this record always begins its list.
bool ReadColourBeforeAnother(TColorData& colour, BinaryReader& file, int form);
