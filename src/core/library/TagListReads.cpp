/*
 * Runs a colour record read under a chosen set of tag list answers and checks the outcome. Both
 * functions lend the reader an OptionalParts of their own and put the outer one back before
 * judging the result, so reads can nest. The skip also peeks at the raw fixed bytes to score how
 * unusual the record looks.
 */
#include "TagListReads.h"

#include "BinaryStream.h"
#include "ErrorLog.h"
#include "Tclrutil.h"

#include <QByteArray>

namespace {

constexpr ErrorCode kReadFailed = 0x40000104;
constexpr int kForm1Bytes = 9;
constexpr int kForm2Bytes = 53;

uint16_t U16At(const QByteArray& b, int at) {
    return uint16_t(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8));
}

} // namespace

ErrorCode ReadWithAnswers(BinaryReader& file, std::vector<bool> answers, int64_t end,
                          const std::function<ErrorCode(BinaryReader&)>& read,
                          const char* function) {
    OptionalParts parts(std::move(answers));
    OptionalParts* outer = file.Parts();
    file.SetOptionalParts(&parts);
    const ErrorCode code = read(file);
    file.SetOptionalParts(outer);
    // Only a read that succeeded is tested here, so its own error code passes through unchanged.
    if (code == 0 && (!parts.AllAsked() || file.Pos() != end)) {
        QB_LOG(kReadFailed, function);
        return kReadFailed;
    }
    return code;
}

bool SkipColourRecordBody(BinaryReader& file, int form, ColourRecordLook& look) {
    look = ColourRecordLook();
    const int64_t start = file.Pos();
    const int fixed = form == 1 ? kForm1Bytes : kForm2Bytes;
    // The peek is made only when the fixed part is there; a short record is left for ReadFrom to
    // fail.
    const QByteArray head =
        form >= 1 && file.Remaining() >= fixed ? file.Bytes(fixed) : QByteArray();
    if (!file.Seek(start)) return false;
    // The record itself is read by the record reader, every list left out.
    OptionalParts none;
    OptionalParts* outer = file.Parts();
    file.SetOptionalParts(&none);
    TColorData record;
    const bool read = record.ReadFrom(file, form);
    file.SetOptionalParts(outer);
    if (!read) return false;
    if (form == 1) {
        const uint16_t stored = U16At(head, 0);
        look.Unlike = int((stored & ~0x9Fu) != 0) + int(head[8] != 0);
        look.MayHaveList = (stored & kColorKindMask) == ckPantoneLibrary;
    } else if (form >= 2) {
        const uint32_t lead = uint32_t(U16At(head, 0)) | (uint32_t(U16At(head, 2)) << 16);
        // Offsets follow ReadForm2: the flags start at byte 5, the fourth colour byte is byte 20.
        look.Unlike = int(lead != 1) + int((U16At(head, 5) & 0x0FF0) != 0) + int(head[20] != 0);
        look.MayHaveList = true;
    }
    return true;
}
