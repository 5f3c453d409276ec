// Starting a program in a child process without a shell: fork, the child's own preparations and
// exec, with a failed exec reported back through a close-on-exec pipe, so the door learns why a
// program did not start.
#pragma once

#include <sys/types.h>

#include <functional>

namespace platform {

struct SpawnRequest {
  const char* path = nullptr;
  char* const* argv = nullptr;
  char* const* envp = nullptr;  // nullptr: the door's own environment
  // Runs in the child just before the exec: async-signal-safe calls only, as the door has
  // threads. Standard input, output and error are its to replace.
  std::function<void()> prepare;
  // Every descriptor above standard error closed before the exec, so that nothing of the door's
  // (the caller's line, a socket handed down) reaches the program.
  bool closeOtherDescriptors = false;
  // Handed to init through a middle process that ends at once, so that nobody waits for it.
  bool detach = false;
  // How long to wait to hear whether the exec worked; -1 waits until it has.
  int reportWaitMs = -1;
};

struct Spawned {
  pid_t pid = -1;  // the child; 0 for a detached one, which is not the door's child; -1: none
  int error = 0;   // errno's value when it did not start
  const char* failedStep = "";  // "pipe", "fork" or "exec" when it did not start
};

// Starts the program. A child whose exec failed has been waited for; a detached program's exec
// that is not heard of within reportWaitMs counts as started.
Spawned Spawn(const SpawnRequest& request);

}  // namespace platform
