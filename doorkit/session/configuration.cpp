// Reading the configuration file and choosing between the local logon and the drop file.
#include "doorkit/session/configuration.hpp"

#include <cerrno>
#include <string_view>

#include "doorkit/session/console_read_line.hpp"
#include "doorkit/session/door_session.hpp"
#include "doorkit/session/drop_file_readers.hpp"
#include "doorkit/session/file_lookup.hpp"
#include "doorkit/session/startup_messages.hpp"
#include "doorkit/session/text_file_reader.hpp"
#include "platform/charset/cp437.hpp"
#include "platform/system/file_access.hpp"

namespace doorkit {

namespace {

// Reads the five configuration lines into the session and then gets the caller's name, either from
// the local keyboard or through the drop-file reader that the BBS keyword selects from a table.
// Each fault goes to StartupError, and the code after those calls relies on it not returning: the
// chosen reader, for one, is called without another null check.
struct BbsKeyword {
  std::string_view keyword;
  BbsType type;
  void (*reader)();
};

// In the order in which the keywords are tried.
constexpr BbsKeyword kBbsKeywords[] = {
    {"GAP", BbsType::Gap, ReadDoorSys},    {"PCB", BbsType::Pcb, ReadPcboardSys},
    {"SF", BbsType::Sf, ReadSfdoorsDat},   {"RBBS", BbsType::Rbbs, ReadDorinfo1Def},
    {"WC", BbsType::Wc, ReadCallinfoBbs},  {"TRIBBS", BbsType::TriBbs, ReadTribbsSys},
    {"WWIV", BbsType::Wwiv, ReadChainTxt}, {"DOOR32", BbsType::Door32, ReadDoor32Sys},
};

// The name as typed; a DOS-style or wrongly cased name is looked up when that is not found.
platform::InputFile OpenConfiguration(const std::string& name) {
  int error = 0;
  platform::InputFile file = platform::InputFile::Open(name, &error);
  // Only a missing file is looked up under another spelling; a failure such as denied permission
  // is not retried.
  if (!file.IsOpen() && error == ENOENT) file = platform::InputFile::Open(LocalPath(name));
  return file;
}

void LocalLogon() {
  DoorSession& s = Session();
  StartupNote("■ Local Logon\r\n"_cp);
  do {
    StartupNote("■ Please enter your name: "_cp);
    s.userName = ConsoleReadLine();
  } while (s.userName.empty());
}

}  // namespace

bool LocalLogonRequested(const std::vector<std::string>& params) {
  return params.size() >= 2 && UpperCase(params[1]) == "/L";
}

void ReadConfiguration(const std::vector<std::string>& params) {
  if (params.empty()) StartupError("■ ERROR: Config file name not specified on command line!"_cp);
  const Text shownName = platform::Utf8ToCp437(params[0]);
  platform::InputFile file = OpenConfiguration(params[0]);
  if (!file.IsOpen()) StartupError(Text("■ ERROR: Unable to open file '"_cp) + shownName + "'!");

  DoorSession& s = Session();
  Text bbsType;
  TextFileReader in(file);
  in.ReadLine(bbsType);
  in.ReadLine(s.dropFilePath);
  in.ReadLine(s.bbsName);
  in.ReadLine(s.sysopName);
  in.ReadNumber(s.lockedPortRate);
  if (in.Failed()) StartupError(Text("■ Error in configuration file '"_cp) + shownName + "'!");
  file = platform::InputFile();

  // The local logon leaves before the directory gets its backslash and before the BBS type is
  // checked, so it works even with a type that names no reader.
  if (LocalLogonRequested(params)) {
    LocalLogon();
    return;
  }
  // An empty directory line becomes "\", the root; a path that already ends in a backslash is left
  // alone.
  if (s.dropFilePath.empty() || s.dropFilePath.back() != '\\') s.dropFilePath += '\\';

  // Only the case is evened out. "gap" finds its reader, but "gap " keeps its blank and is
  // refused.
  const Text type = UpperCase(bbsType);
  const BbsKeyword* chosen = nullptr;
  for (const BbsKeyword& k : kBbsKeywords) {
    if (type == k.keyword) {
      chosen = &k;
      break;
    }
  }
  if (chosen == nullptr) {
    StartupError(Text("■ Error in configuration--invalid BBS type '"_cp) + type + "'!");
  }
  chosen->reader();
  if (s.lockedPortRate != 0) {
    StartupNote(Text("■ Serial port locked at: "_cp) + std::to_string(s.lockedPortRate) + "\r\n");
  }
}

}  // namespace doorkit
