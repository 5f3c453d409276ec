// Finding the files that a configuration names in DOS form: backslashes as separators, a drive
// letter dropped, every name matched without regard to case.
#pragma once

#include <string>

#include "doorkit/text.hpp"

namespace doorkit {

// The Linux path for a DOS-style name. Each part is taken as written when it exists, else as
// the directory entry that matches it without regard to case, else as written.
std::string LocalPath(const Text& dosName);
// True when the name is not empty and the file opens for reading and writing.
bool FileExists(const Text& name);
// Removes the blanks (0x20 only) at both ends, in place.
void TrimBlanks(Text& text);

}  // namespace doorkit
