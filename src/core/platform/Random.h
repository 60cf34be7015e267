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

// The sequence from a state held by the caller: the state after a state,
// the draw a state yields, and one step that moves the state on and returns
// its draw, as Next() does to the program's own state.
constexpr uint32_t NextState(uint32_t state) {
    return state * 22695477u + 1u;
}
// NextState(NextState(state)) in one multiply, free of the first.
constexpr uint32_t StateAfterTwo(uint32_t state) {
    return state * (22695477u * 22695477u) + (22695477u + 1u);
}
constexpr int DrawOf(uint32_t state) {
    return static_cast<int>((state >> 16) & 0x7FFF);
}
constexpr int Step(uint32_t& state) {
    state = NextState(state);
    return DrawOf(state);
}

} // namespace QbRandom

// random(m): the next draw taken modulo m; 0 when m is not positive.
int Random(int m);
