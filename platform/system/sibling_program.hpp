// Programs installed beside this one: found by the directory of the running executable.
#pragma once

#include <string>

namespace platform {

// The path of a program of that name in the running executable's directory; empty when the
// running executable cannot be found.
std::string SiblingProgramPath(const std::string& name);

// Replaces this process with the sibling program, given these arguments after its name. Returns
// only when that fails, with the reason.
std::string ExecSiblingProgram(const std::string& name, int argc, char** argv);

}  // namespace platform
