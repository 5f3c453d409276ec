// The one way the run ends: EndRun unwinds to main, where the shutdown runs exactly once and the
// exit code is returned. Nothing else uses exceptions for control flow.
#pragma once

namespace doorkit {

struct RunEnded {
  int exitCode;
};

[[noreturn]] void EndRun(int exitCode);

}  // namespace doorkit
