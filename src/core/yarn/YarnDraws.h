#pragma once
// How the renderer takes its random numbers. The program-wide sequence is
// stepped inline on a copy of its state, handed back when the work is done,
// so a draw costs a multiply rather than a call; any other generator is
// called draw by draw. Either way the same numbers come in the same order.
#include "Random.h"
#include "YarnRender.h"

namespace YarnDraws {

class Sequence {
public:
    Sequence() : State_(QbRandom::State()) {}
    ~Sequence() { QbRandom::SetState(State_); }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;

    int operator()(int n) {
        const int draw = QbRandom::Step(State_);
        return n > 0 ? draw % n : 0;
    }
    // The states of the next two draws, worked out side by side; Take then
    // takes the first or both.
    struct Ahead {
        uint32_t First, Second;
    };
    Ahead Peek() const { return {QbRandom::NextState(State_), QbRandom::StateAfterTwo(State_)}; }
    void Take(const Ahead& ahead, bool both) { State_ = both ? ahead.Second : ahead.First; }

private:
    uint32_t State_;
};

class Called {
public:
    explicit Called(const YarnRandom& random) : Random_(random) {}
    int operator()(int n) const { return Random_(n); }

private:
    const YarnRandom& Random_;
};

// Runs work(draws) with the quickest draws the generator allows.
template <class Work> void With(const YarnRandom& random, const Work& work) {
    if (random.IsProgramSequence()) {
        Sequence draws;
        work(draws);
    } else {
        Called draws(random);
        work(draws);
    }
}

} // namespace YarnDraws
