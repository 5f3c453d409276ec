// Output of the sysop's tools run outside a call (the tune list, a tune as a sound file).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace doorkit {

// The CP437 text on standard output as UTF-8, tabs and line ends kept; empty on success, else why
// it failed.
std::string ToolPrint(std::string_view cp437);
// The UTF-8 text on standard error.
void ToolError(std::string_view utf8);
// Writes the samples as a 16-bit mono WAV file; empty on success, else why it failed.
std::string ToolWriteWav(const std::string& path, const std::vector<int16_t>& samples,
                         uint32_t sampleRate);

}  // namespace doorkit
