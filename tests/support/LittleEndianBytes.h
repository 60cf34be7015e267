#pragma once
// Little-endian bytes written by hand for the file reader tests, independent
// of the program's own writer. A test adds the records of its own format in
// a struct of its own, so that every call chains:
//   struct Bytes : LittleEndianBytes<Bytes> { Bytes& header() { ... } };
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstring>
#include <initializer_list>

template <typename Self> struct LittleEndianBytes {
    QByteArray b;

    Self& u8(int v) {
        b.append(char(v & 0xFF));
        return self();
    }
    Self& i16(int v) { return u8(v).u8(v >> 8); }
    Self& i32(int64_t v) {
        for (int i = 0; i < 4; ++i)
            u8(int((v >> (8 * i)) & 0xFF));
        return self();
    }
    Self& f64(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        for (int i = 0; i < 8; ++i)
            u8(int((bits >> (8 * i)) & 0xFF));
        return self();
    }
    Self& zeros(int n) {
        b.append(QByteArray(n, '\0'));
        return self();
    }
    Self& raw(const QByteArray& r) {
        b.append(r);
        return self();
    }
    Self& raw(std::initializer_list<int> v) {
        for (int c : v)
            u8(c);
        return self();
    }
    // A field of n bytes: the text, then zeros.
    Self& field(const QByteArray& text, int n) {
        QByteArray f = text;
        f.resize(n, '\0');
        return raw(f);
    }
    // A counted UTF-16 text: its length in characters (32 bits), then the
    // characters.
    Self& utf16(const QString& s) {
        i32(s.size());
        for (QChar c : s)
            i16(c.unicode());
        return self();
    }

private:
    Self& self() { return static_cast<Self&>(*this); }
};
