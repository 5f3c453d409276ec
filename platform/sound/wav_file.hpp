// Writing 16-bit mono PCM samples as a WAV file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Creates or replaces the file (mode 0644 less the umask). 0 on success, else the errno of the
// failure; a file left incomplete by a failed write is removed.
int WriteWavFile(const std::string& path, const std::vector<int16_t>& samples, uint32_t sampleRate);

}  // namespace platform
