#pragma once
// Blocks of pixel rows and plan data in the program's files. A block holds a
// buffer whose size the reader already knows (from widths, heights and row
// lengths); the packing value chooses the stored form:
//   2  u32 length L, then L bytes: a zlib stream when L is below the size,
//      else the raw bytes (any bytes beyond the size are skipped on read);
//   1  the mark of old LZW rows: not a block, both routines refuse it;
//   0  (and any other value) the raw bytes alone.
#include <QIODevice>
#include <cstdint>

inline constexpr int kPackingRaw = 0;
inline constexpr int kPackingLzw = 1;
inline constexpr int kPackingZlib = 2;

// Packing 2 deflates a large block in pieces on as many workers as there are
// processors the program may run on (or `count` when above 0, which tests
// use); the stored bytes are the same for any number.
void SetBlockWorkers(int count);

// Writes one block at the file's position. False when nothing or not all of
// it could be written, for packing 1, and for a size outside 0..0xFFFFFFFF.
bool WriteBlock(QIODevice& file, const void* buffer, int64_t size, int packing);

// Reads one block written with the same size and packing into a buffer of at
// least size bytes and leaves the file after the block. False for packing 1,
// a block cut short by the end of the file, a zlib stream that is damaged or
// does not inflate to exactly size bytes; the buffer is then undefined.
bool ReadBlock(QIODevice& file, void* buffer, int64_t size, int packing);
