#include "TagListReads.h"

#include "BinaryStream.h"
#include "ErrorLog.h"
#include "Tclrutil.h"

#include <QIODevice>

ErrorCode ReadDecidingTagLists(BinaryReader& file,
                               const std::function<ErrorCode(BinaryReader&)>& read,
                               const std::function<bool(BinaryReader&)>& whole) {
    // Inside a read that already decides, or on a stream without a way back.
    if (file.Parts() || !file.ok() || file.Device().isSequential()) return read(file);
    const int64_t start = file.Pos();
    OptionalParts parts;
    {
        const ErrorLogPause pause;
        do {
            BinaryReader attempt(file.Device());
            if (!attempt.Seek(start)) break;
            attempt.SetOptionalParts(&parts);
            if (read(attempt) == 0 && (!whole || whole(attempt))) return 0;
        } while (parts.NextTry(file.Device().pos()));
    }
    BinaryReader first(file.Device());
    OptionalParts firstParts;
    first.SetOptionalParts(&firstParts);
    first.Seek(start);
    const ErrorCode code = read(first);
    if (!first.ok()) file.Fail();
    return code;
}

bool ReadColourBeforeAnother(TColorData& colour, BinaryReader& file, int form) {
    OptionalParts* parts = file.Parts();
    file.SetOptionalParts(nullptr);
    const bool ok = colour.ReadFrom(file, form);
    file.SetOptionalParts(parts);
    return ok;
}
