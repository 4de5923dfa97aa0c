#pragma once
#include <functional>

// Keeps memory the process has freed for its next use instead of handing it back to the system
// at once. Reading a reply builds a document of a few hundred kilobytes and drops it a moment
// later; with the C library's adaptive defaults that memory went back to the system after
// every reply and each new one paid its page faults again, several times the cost of the
// reading itself. Call once, first thing in main().
void keepFreedMemoryForReuse();

// Hands the memory the process has freed back to the system (malloc_trim), wherever in the
// heap it lies: after a very large reply the heap would otherwise keep its peak for good.
void handBackFreedMemory();
// Tests see the calls through a handler of their own; none restores malloc_trim.
void setFreedMemoryHandler(std::function<void()> handler);
