/*
 * Converts texts between the 8-bit code page and UTF-16LE through iconv. Both directions share
 * Convert, which gathers the output in pieces of up to 4096 bytes and puts a replacement where
 * iconv stops at input it cannot convert. They differ in the unit size to skip and in the bytes of
 * the replacement.
 */
#include "CodePage.h"

#include <cerrno>
#include <iconv.h>
#include <vector>

namespace {

// Converts with iconv; characters that cannot be converted become '?'.
QByteArray Convert(const char* to, const char* from, const QByteArray& input, int unitSize,
                   const QByteArray& replacement) {
    iconv_t cd = iconv_open(to, from);
    // An encoding iconv does not know gives an empty result, the same as empty input.
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    QByteArray output;
    std::vector<char> buffer(4096);
    char* in = const_cast<char*>(input.constData());
    size_t inLeft = static_cast<size_t>(input.size());
    while (inLeft > 0) {
        char* out = buffer.data();
        size_t outLeft = buffer.size();
        const size_t r = iconv(cd, &in, &inLeft, &out, &outLeft);
        output.append(buffer.data(), static_cast<qsizetype>(buffer.size() - outLeft));
        if (r == static_cast<size_t>(-1)) {
            // The output buffer was merely full. Its contents have been appended and iconv has
            // advanced the input, so the loop goes on with an empty buffer.
            if (errno == E2BIG) continue;
            // Skip one bad unit and mark it.
            const size_t skip = std::min<size_t>(inLeft, static_cast<size_t>(unitSize));
            in += skip;
            inLeft -= skip;
            output.append(replacement);
        }
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    iconv_close(cd);
    return output;
}

} // namespace

const char* AnsiCodePage() { return "CP949"; }

QString AnsiToText(const QByteArray& bytes) {
    if (bytes.isEmpty()) return {};
    // The replacement has to be in the target encoding already: "?" in UTF-16LE is two bytes, the
    // second zero, hence the explicit length.
    const QByteArray utf16 = Convert("UTF-16LE", AnsiCodePage(), bytes, 1, QByteArray("?\0", 2));
    return QString(reinterpret_cast<const QChar*>(utf16.constData()), utf16.size() / 2);
}

QString AnsiToText(const char* bytes, qsizetype length) {
    return AnsiToText(QByteArray(bytes, length));
}

QByteArray TextToAnsi(const QString& text) {
    if (text.isEmpty()) return {};
    const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return Convert(AnsiCodePage(), "UTF-16LE", utf16, 2, QByteArray("?"));
}
