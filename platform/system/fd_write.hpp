// Writing to a descriptor within a time budget, so a stalled or dead terminal never holds the door.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

enum class WriteOutcome { kDone, kTimedOut, kFailed };

// Writes all of data to the (non-blocking) descriptor, waiting in poll(2) at most budgetMs in
// all for it to take more. kFailed when the descriptor is gone (EIO, EPIPE, a hang-up, ...).
// *written, when given, receives the number of bytes taken.
WriteOutcome WriteWithin(int fd, std::string_view data, int budgetMs,
                         std::size_t* written = nullptr);

}  // namespace platform
