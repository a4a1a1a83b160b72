// Starting threads so that a refusal is an answer, not an abort, and the end of the program when
// memory runs out.
#pragma once

#include <functional>
#include <string>
#include <thread>

namespace Platform {

// Starts theBody on a new thread into *theThread. False, with the reason in theError, when the
// system refuses a thread (too many threads, no memory for its stack): the caller then goes on
// without it or ends with a message. A std::bad_alloc that leaves theBody ends the program
// through DieOfOutOfMemory.
bool StartThread(std::thread* theThread, std::function<void()> theBody, std::string* theError = nullptr);

// Tests: after theAfter more calls that work, the next theCount calls of StartThread fail as a
// refusing system would make them.
void FailNextThreadStarts(int theCount, int theAfter = 0);

// Memory ran out where nothing could be done about it: says so on stderr and ends the process at
// once with exit code 1. Nothing more is written: a file being saved keeps its old content (every
// save goes through the atomic writer), and saving more would need memory there is none of.
[[noreturn]] void DieOfOutOfMemory();

} // namespace Platform
