// The sysop tools' output over the platform.
#include "doorkit/machine/tool_io.hpp"

#include <cstring>

#include "platform/charset/cp437.hpp"
#include "platform/sound/wav_file.hpp"
#include "platform/system/error_report.hpp"
#include "platform/system/file_access.hpp"
#include "platform/system/standard_output.hpp"

namespace doorkit {

std::string ToolPrint(std::string_view cp437) {
  // Success must give the empty string, since callers tell failure by there being any text at all.
  if (platform::WriteStandardOutput(platform::Cp437ToUtf8KeepingControls(cp437))) return {};
  return "standard output could not be written";
}

void ToolError(std::string_view utf8) {
  platform::ReportOnStandardError(utf8);
}

std::string ToolWriteWav(const std::string& path, const std::vector<int16_t>& samples,
                         uint32_t sampleRate) {
  int error = platform::WriteWavFile(path, samples, sampleRate);
  // Zero is tested first because strerror gives a text for 0 as well, and a non-empty result would
  // read as a failure. Other values are taken as errno numbers.
  return error == 0 ? std::string() : std::string(std::strerror(error));
}

}  // namespace doorkit
