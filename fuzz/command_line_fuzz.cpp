// Fuzzes the command line: any arguments (the input split at NUL bytes) give a run's options or
// one line of error, never a crash, and a tool mode never takes a configuration file; the web
// console's address and the runtime directory are checked as their programs check them, and no
// message shows a control byte raw.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/session/command_line.hpp"
#include "platform/share/runtime_directory.hpp"
#include "platform/web/listen_address.hpp"

namespace {

// A message is one line that nothing in it can act on the terminal it is read on.
void CheckMessage(std::string_view message) {
  for (char c : message) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  const doorkit::CommandLine cl = doorkit::ParseCommandLine(args);
  if (!cl.error.empty()) {
    CheckMessage(cl.error);
    return 0;
  }
  // What was not taken as an option stays in order, as it came.
  std::size_t at = 0;
  for (const std::string& p : cl.positional) {
    while (at < args.size() && args[at] != p) ++at;
    if (at++ == args.size()) std::abort();
  }
  using doorkit::ProgramMode;
  if (cl.mode != ProgramMode::Run && cl.mode != ProgramMode::Help &&
      cl.mode != ProgramMode::Version && !cl.positional.empty()) {
    std::abort();
  }
  if ((cl.mode == ProgramMode::Tune || cl.mode == ProgramMode::TuneWav) &&
      (cl.tuneNumber < 1 || cl.tuneNumber > 26)) {
    std::abort();
  }
  if (cl.attachNode && (*cl.attachNode < 0 || *cl.attachNode > 65535)) std::abort();
  for (int com = 1; com <= 4; ++com) {
    if (doorkit::ComDevicePath(cl, com).empty()) std::abort();
  }
  if (cl.mode == ProgramMode::Web) {
    std::string error;
    if (!platform::web::ParseListenAddress(cl.webListen, &error)) CheckMessage(error);
  }
  // Looked at, never made: the check only reads what is there.
  if (!cl.runtimeDir.empty()) {
    CheckMessage(platform::CheckPrivateDirectory(platform::RuntimeDirectoryPath(cl.runtimeDir),
                                                 getuid(), false));
  }
  // The same arguments give the same result.
  if (!(doorkit::ParseCommandLine(args) == cl)) std::abort();
  return 0;
}
