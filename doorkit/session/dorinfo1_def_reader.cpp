// DORINFO1.DEF, the RBBS drop file.
#include "doorkit/session/door_session.hpp"
#include "doorkit/session/drop_file_common.hpp"
#include "doorkit/session/drop_file_readers.hpp"

namespace doorkit {

void ReadDorinfo1Def() {
  static constexpr DropFileMessages kFile{"dorinfo1.def", "DORINFO1.DEF not found!",
                                          "DORINFO1.DEF!", "DORINFO1.DEF"};
  ReadTextDropFile(kFile, [](TextFileReader& in) {
    DoorSession& s = Session();
    Text line;
    in.SkipLines(3);    // 1-3
    in.ReadLine(line);  // 4
    s.comPort = PortFromComText(line);
    in.ReadNumber(s.baudRate);  // 5
    in.SkipLines(1);            // 6
    Text first, last;
    in.ReadLine(first);  // 7
    in.ReadLine(last);   // 8
    if (!in.Failed()) {
      s.userName = (first + " " + last).substr(0, kMaxTextField);
      s.alias = s.userName;
    }
    in.ReadLine(s.location);  // 9
    line.clear();
    in.ReadLine(line);  // 10
    if (!in.Failed()) s.ansiEnabled = line == "1";
    in.ReadNumber(s.securityLevel);  // 11
    in.ReadNumber(s.timeLimit);      // 12
  });
}

}  // namespace doorkit
