// Ending the run by unwinding to main.
#include "doorkit/session/end_of_run.hpp"

namespace doorkit {

void EndRun(int exitCode, RunEndCause cause) {
  throw RunEnded{exitCode, cause};
}

}  // namespace doorkit
