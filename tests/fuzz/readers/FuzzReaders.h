#pragma once
// Every file reader of the program behind one entry each, taking the bytes
// of a whole file. The fuzz programs feed them generated files; the
// regression test feeds them each file that once broke a reader.
#include <cstddef>
#include <cstdint>
#include <vector>

struct FuzzReader {
    const char* name; // also the folder of its fixtures
    void (*read)(const uint8_t* data, size_t size);
};

const std::vector<FuzzReader>& FuzzReaders();
const FuzzReader* FindFuzzReader(const char* name);

// Once per process, before the first read: failure records go nowhere, so
// that a run measures the readers and not the error log.
void PrepareFuzzReaders();
