// DOOR.SYS, the GAP drop file.
#include "doorkit/session/door_session.hpp"
#include "doorkit/session/drop_file_common.hpp"
#include "doorkit/session/drop_file_readers.hpp"

namespace doorkit {

void ReadDoorSys() {
  static constexpr DropFileMessages kFile{"door.sys", "DOOR.SYS not found!", "DOOR.SYS!",
                                          "DOOR.SYS", "■ ERROR: Could not read from file: "_cp};
  ReadTextDropFile(kFile, [](TextFileReader& in) {
    DoorSession& s = Session();
    Text line;
    in.ReadLine(line);  // 1
    s.comPort = PortFromComText(line);
    if (s.comPort != 0) {
      in.ReadNumber(s.baudRate);  // 2
    } else {
      in.SkipLines(1);
      s.baudRate = 0;
    }
    in.SkipLines(1);                 // 3
    in.ReadNumber(s.nodeNumber);     // 4
    in.SkipLines(5);                 // 5-9
    in.ReadLine(s.userName);         // 10
    in.ReadLine(s.location);         // 11
    in.ReadLine(s.phoneNumber);      // 12
    in.SkipLines(2);                 // 13-14
    in.ReadNumber(s.securityLevel);  // 15
    in.SkipLines(3);                 // 16-18
    in.ReadNumber(s.timeLimit);      // 19
    in.ReadLine(line);               // 20
    if (!in.Failed()) s.ansiEnabled = line == "GR";
    in.SkipLines(15);      // 21-35
    in.ReadLine(s.alias);  // 36
    in.SkipLines(1);       // 37
    line.clear();
    in.ReadLine(line);  // 38
    if (line == "Y") s.errorCorrected = true;
  });
}

}  // namespace doorkit
