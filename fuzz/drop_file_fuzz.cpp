// Fuzzes the configuration and the drop-file readers: the first byte picks the reader, the rest
// is its file (for PCBOARD.SYS, a length byte splits it into PCBOARD.SYS and USERS). Every run
// must end in a returned session or an orderly end of the run, never a crash.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "doorkit/session/configuration.hpp"
#include "doorkit/session/door_session.hpp"
#include "doorkit/session/drop_file_readers.hpp"
#include "doorkit/session/end_of_run.hpp"
#include "platform/screen/console.hpp"
#include "platform/screen/display.hpp"
#include "platform/services/services.hpp"

namespace {

std::string gDir;
platform::Console gConsole;
platform::HeadlessDisplay gDisplay;

void WriteFile(const std::string& name, std::string_view bytes) {
  std::ofstream(gDir + "/" + name, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Target {
  const char* fileName;
  void (*reader)();
};

void ReadConfigurationFile() {
  doorkit::ReadConfiguration({gDir + "/door.cfg"});
}

constexpr Target kTargets[] = {
    {"door.sys", doorkit::ReadDoorSys},         {"dorinfo1.def", doorkit::ReadDorinfo1Def},
    {"callinfo.bbs", doorkit::ReadCallinfoBbs}, {"sfdoors.dat", doorkit::ReadSfdoorsDat},
    {"CHAIN.TXT", doorkit::ReadChainTxt},       {"tribbs.sys", doorkit::ReadTribbsSys},
    {"pcboard.sys", doorkit::ReadPcboardSys},   {"door.cfg", ReadConfigurationFile},
    {"door32.sys", doorkit::ReadDoor32Sys},
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/pbDropFuzzXXXXXX";
  gDir = mkdtemp(pattern);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(gDir, ignored);
  });
  platform::Services services;
  services.console = &gConsole;
  services.display = &gDisplay;
  platform::Install(services);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Target& target = kTargets[data[0] % std::size(kTargets)];
  std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
  if (target.reader == doorkit::ReadPcboardSys && !body.empty()) {
    std::size_t split = std::min<std::size_t>(static_cast<uint8_t>(body[0]) * 2u, body.size() - 1);
    WriteFile("pcboard.sys", body.substr(1, split));
    WriteFile("users", body.substr(1 + split));
  } else {
    WriteFile(target.fileName, body);
  }
  doorkit::Session() = doorkit::DoorSession{};
  doorkit::Session().dropFilePath = gDir + "\\";
  // The readers' messages also go to standard error; keep them out of the fuzzer's output.
  int savedStderr = dup(STDERR_FILENO);
  int devNull = open("/dev/null", O_WRONLY);
  dup2(devNull, STDERR_FILENO);
  try {
    target.reader();
  } catch (const doorkit::RunEnded& end) {
    if (end.exitCode != 0) abort();
  }
  dup2(savedStderr, STDERR_FILENO);
  close(savedStderr);
  close(devNull);
  const doorkit::DoorSession& s = doorkit::Session();
  if (s.userName.size() > 255 || s.alias.size() > 255 || s.location.size() > 255) abort();
  return 0;
}
