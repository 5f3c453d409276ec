// CHAIN.TXT, the WWIV drop file.
#include "doorkit/session/door_session.hpp"
#include "doorkit/session/drop_file_common.hpp"
#include "doorkit/session/drop_file_readers.hpp"

namespace doorkit {

void ReadChainTxt() {
  static constexpr DropFileMessages kFile{"CHAIN.TXT", "CHAIN.TXT not found!", "CHAIN.TXT!",
                                          "CHAIN.TXT!"};
  ReadTextDropFile(kFile, [](TextFileReader& in) {
    DoorSession& s = Session();
    Text line;
    in.SkipLines(1);                 // 1
    in.ReadLine(s.alias);            // 2
    in.ReadLine(s.userName);         // 3
    in.SkipLines(7);                 // 4-10
    in.ReadNumber(s.securityLevel);  // 11
    in.SkipLines(2);                 // 12-13
    in.ReadLine(line);               // 14
    if (!in.Failed()) s.ansiEnabled = line == "1";
    in.SkipLines(1);  // 15
    int16_t seconds = 0;
    in.ReadNumber(seconds);  // 16, seconds left
    if (!in.Failed()) s.timeLimit = static_cast<int16_t>(seconds / 60);
    in.SkipLines(3);            // 17-19
    in.ReadNumber(s.baudRate);  // 20
    in.ReadNumber(s.comPort);   // 21
  });
}

}  // namespace doorkit
