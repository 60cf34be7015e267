#pragma once
// What the processor running the program can do, for the loops that take
// wider steps where it can.

// Whether it has the AVX2 instructions; asked once.
inline bool ProcessorHasAvx2() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
#else
    return false;
#endif
}
