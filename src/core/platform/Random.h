#pragma once
// The program's one pseudo-random sequence. Every simulation and tool draws
// from it in a fixed order, so the same design weaves the same way each time.
#include <cstdint>

namespace QbRandom {

// The raw 32-bit state; reading it lets a caller note where the sequence is.
uint32_t State();
void SetState(uint32_t state);
// Back to the start-up point: state 1 with one draw thrown away.
void Reset();
// The next number of the sequence, 0 to 32767.
int Next();

} // namespace QbRandom

// random(m): the next draw taken modulo m; 0 when m is not positive.
int Random(int m);
