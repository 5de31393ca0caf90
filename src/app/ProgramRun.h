// The whole run of the program, from the toolkit's start to the end of its
// shut-down: what main does, shared with the test that runs the program as a
// child process.
#pragma once

#include <functional>

class QApplication;

// Starts the toolkit and the program, runs the event loop and tears down, in
// order, every long-lived object the run made: the window and its pages, the
// controllers with their stores, the storage and the installed seams. Nothing
// is left for the destructors of statics. `beforeLoop` runs once the toolkit
// is up, just before the event loop starts (the program passes none).
int runProgram(int argc, char* argv[], const std::function<void(QApplication&)>& beforeLoop = {});
