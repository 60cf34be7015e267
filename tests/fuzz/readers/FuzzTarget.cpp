// One libFuzzer program per reader: QUILBA_FUZZ_READER names it.
#include "FuzzReaders.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PrepareFuzzReaders();
    // An unknown name aborts here, before the first input, because the function that runs each
    // input uses the looked-up pointer without a null check.
    if (!FindFuzzReader(QUILBA_FUZZ_READER)) {
        std::fprintf(stderr, "no reader named %s\n", QUILBA_FUZZ_READER);
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Looked up once, on the first input, then kept.
    static const FuzzReader* reader = FindFuzzReader(QUILBA_FUZZ_READER);
    reader->read(data, size);
    return 0;
}
