// TRIBBS.SYS, the TriBBS drop file.
#include "doorkit/session/door_session.hpp"
#include "doorkit/session/drop_file_common.hpp"
#include "doorkit/session/drop_file_readers.hpp"

namespace doorkit {

void ReadTribbsSys() {
  static constexpr DropFileMessages kFile{"tribbs.sys", "TRIBBS.SYS not found!", "TRIBBS.SYS!",
                                          "TRIBBS.SYS!"};
  ReadTextDropFile(kFile, [](TextFileReader& in) {
    DoorSession& s = Session();
    Text line;
    in.SkipLines(1);                 // 1
    in.ReadLine(s.userName);         // 2
    in.SkipLines(1);                 // 3
    in.ReadNumber(s.securityLevel);  // 4
    in.SkipLines(1);                 // 5
    in.ReadLine(line);               // 6
    if (!in.Failed()) s.ansiEnabled = line == "Y";
    in.ReadNumber(s.timeLimit);   // 7
    in.SkipLines(3);              // 8-10
    in.ReadNumber(s.nodeNumber);  // 11
    in.ReadNumber(s.comPort);     // 12
    in.ReadNumber(s.baudRate);    // 13
    in.SkipLines(2);              // 14-15
    line.clear();
    in.ReadLine(line);  // 16
    if (!in.Failed() && line == "Y") s.errorCorrected = true;
    in.SkipLines(2);       // 17-18
    in.ReadLine(s.alias);  // 19
  });
}

}  // namespace doorkit
