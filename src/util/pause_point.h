// Named points where a test may hold this program until it says go, so that
// a race between two programs on one workspace runs the same way every time.
//
// With CORVANE_PAUSE_DIR naming a folder, a program that reaches point P
// while that folder holds a FIFO named P opens it, which tells the test it
// has arrived, and waits there for one byte. Without the variable, or
// without the FIFO, nothing happens.
#pragma once

namespace corvane {

void pause_point(const char* name);

}  // namespace corvane
