#pragma once
#include <functional>

// Runs work on the main (GUI) thread: at once when already there, else queued to it.
void runOnMainThread(std::function<void()> work);
// Always queued, even from the main thread: for completions that must not run re-entrantly.
void postToMainThread(std::function<void()> work);
