// The door's program-wide instances put back to their state at program start, for tests and
// fuzz targets that run the door many times in one process.
#pragma once

namespace test_support {

// Puts every program-wide instance of the door back to its state at program start, with the
// door's own hot keys installed.
void ResetDoorState();

}  // namespace test_support
