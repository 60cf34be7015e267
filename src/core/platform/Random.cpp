/*
 * Holds one state for the whole process and starts it on first use, unless SetState has placed it
 * already.
 */
#include "Random.h"

namespace {
uint32_t g_state = 1;
bool g_started = false;

void StartOnce() {
    if (!g_started) {
        g_started = true;
        g_state = 1;
        QbRandom::Step(g_state);
    }
}
} // namespace

namespace QbRandom {

uint32_t State() {
    StartOnce();
    return g_state;
}

void SetState(uint32_t state) {
    g_started = true;
    g_state = state;
}

void Reset() {
    g_started = false;
    StartOnce();
}

int Next() {
    StartOnce();
    return Step(g_state);
}

} // namespace QbRandom

int Random(int m) {
    // Drawn before m is looked at, so the sequence advances even when 0 is returned.
    const int draw = QbRandom::Next();
    return m > 0 ? draw % m : 0;
}
