#pragma once
// The LZW rows of old image containers: the variable-length-code LZW of GIF
// pictures for 8-bit symbols (clear code 256, end code 257, 9 to 12 bits,
// codes packed least-significant bit first), framed in sub-blocks of a length
// byte and up to 255 data bytes, closed by a sub-block of length 0.
//
// Running out of input before the end code ends decoding quietly; output
// beyond the capacity is dropped while the stream is still read to its end.
// A code beyond the table, or a code that is not in the table right after a
// clear code, is bad content.
#include <QIODevice>
#include <cstdint>

inline constexpr int64_t kLzwBadContent = -1;

// Decodes one stream from the file's position whose length is not stored.
// Returns the number of input bytes the stream took, or kLzwBadContent, and
// leaves the file just behind the stream (the read-ahead is given back).
// The number of bytes written goes to produced when given.
int64_t LZWdecoder(QIODevice& file, uint8_t* output, int64_t capacity, int64_t* produced = nullptr);

// Decodes one stream of exactly length input bytes, never reading past it.
// Returns the number of bytes written, or kLzwBadContent.
int64_t LZWdecoder_1(QIODevice& file, uint8_t* output, int64_t capacity, int64_t length);

// The most bytes a stream of inputBytes bytes can decode to: every code takes
// at least 9 bits, and the n-th code after a clear stands for at most n bytes
// (never more than the table's 4096). Readers judge a picture's size by it
// before allocating its rows.
int64_t LzwMostOutput(int64_t inputBytes);
