// The sysop's notify program: started for a page with what the page is about in its environment,
// without a shell, and never waited for.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace platform {

using EnvironmentEntries = std::vector<std::pair<std::string, std::string>>;

// The environment of the child: the door's own (base, NAME=VALUE entries) with the given
// variables set, replacing any of the same name. NUL bytes cannot be in an environment and are
// left out of the values.
std::vector<std::string> NotifyEnvironment(const std::vector<std::string>& base,
                                           const EnvironmentEntries& variables);

// The program to run: a name with a slash as it is, a bare name looked up in PATH as a shell
// would. Empty when there is no such executable.
std::string ResolveProgram(const std::string& program, const std::string& pathVariable);

// Starts the program with no arguments and the variables added to the environment: standard
// input and output on /dev/null (so nothing reaches the caller's line), standard error the
// door's own unless that is the caller's line too, no other descriptor, in a session of its own.
// It is not the door's child (it is handed to init), so nothing ever waits for it. False, with
// the reason in *error, when it could not be started.
bool StartNotifyProgram(const std::string& program, const EnvironmentEntries& variables,
                        std::string* error);

}  // namespace platform
