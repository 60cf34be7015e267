#pragma once
// The threads that pack and unpack the large blocks of a file side by side.
// They are started when first needed and kept, parked, for the rest of the
// run, so that saving or opening a design of many blocks starts no thread of
// its own.

// Runs run(context) on `count` workers at once, the calling thread being the
// first, and returns when every worker has left it. The work is expected to
// take its jobs from a shared counter: a worker that is missing (a thread
// the system would not start, the pool busy with another caller, a call from
// inside the work) leaves its share to the others. An exception thrown by
// run on the calling thread leaves it once the other workers are done.
void RunOnWorkers(int count, void (*run)(void*), void* context);
