// Named points where a test may hold this program until it says go, so that
// a race between two programs on one workspace runs the same way every time.
//
// With CORVANE_PAUSE_DIR naming a folder, a program that reaches point P
// while that folder holds a FIFO named P opens it, which tells the test it
// has arrived, and waits there for one byte. Without the variable, or
// without the FIFO, nothing happens.
#pragma once

#include <chrono>

namespace corvane {

void pause_point(const char* name);

// One of the program's waits, `standard` long, that a test whose subject is
// the wait running out makes short rather than wait it out: the variable
// `variable`, set to a whole number of milliseconds from 1 to `standard`,
// takes its place. Unset or anything else, the wait is `standard`.
std::chrono::milliseconds shortened_wait(const char* variable, std::chrono::milliseconds standard);

// How long a connection to the workspace waits for another's lock before it
// is refused as busy: five seconds (CORVANE_BUSY_WAIT_MS).
std::chrono::milliseconds busy_wait();

}  // namespace corvane
