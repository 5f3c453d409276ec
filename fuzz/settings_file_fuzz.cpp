// Fuzzes the settings file: any bytes under the file's name must load and save back unchanged,
// or end the run with the disk-read error when they are too short for a record.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/settings_file.hpp"
#include "doorkit/session/end_of_run.hpp"
#include "platform/screen/console.hpp"
#include "platform/screen/display.hpp"
#include "platform/services/services.hpp"

namespace {

std::string gDir;
platform::Console gConsole;
platform::HeadlessDisplay gDisplay;

std::string ReadBack() {
  std::ifstream in("PrlyBox.Dat", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/pbSettingsFuzzXXXXXX";
  gDir = mkdtemp(pattern);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(gDir, ignored);
  });
  if (chdir(gDir.c_str()) != 0) std::abort();
  platform::Services services;
  services.console = &gConsole;
  services.display = &gDisplay;
  platform::Install(services);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::ofstream("PrlyBox.Dat", std::ios::binary | std::ios::trunc) << bytes;
  try {
    app::LoadSettings();
    app::SaveSettings(app::Settings());
  } catch (const doorkit::RunEnded& end) {
    if (end.exitCode != 100 || size >= static_cast<std::size_t>(app::kSettingsRecordSize)) {
      std::abort();
    }
  }
  if (ReadBack() != bytes) std::abort();
  return 0;
}
