// SFDOORS.DAT, the SF drop file.
#include "doorkit/session/door_session.hpp"
#include "doorkit/session/drop_file_common.hpp"
#include "doorkit/session/drop_file_readers.hpp"

namespace doorkit {

void ReadSfdoorsDat() {
  static constexpr DropFileMessages kFile{"sfdoors.dat", "SFDOORS.DAT not found!", "SFDOORS.DAT!",
                                          "SFDOORS.DAT!"};
  ReadTextDropFile(kFile, [](TextFileReader& in) {
    DoorSession& s = Session();
    Text line;
    in.SkipLines(1);          // 1
    in.ReadLine(s.userName);  // 2
    if (!in.Failed()) s.alias = s.userName;
    in.SkipLines(2);             // 3-4
    in.ReadNumber(s.baudRate);   // 5
    in.ReadNumber(s.comPort);    // 6
    in.ReadNumber(s.timeLimit);  // 7
    in.SkipLines(2);             // 8-9
    in.ReadLine(line);           // 10
    if (!in.Failed()) s.ansiEnabled = line == "TRUE";
    in.ReadNumber(s.securityLevel);  // 11
    in.SkipLines(9);                 // 12-20
    line.clear();
    in.ReadLine(line);  // 21
    if (!in.Failed() && line == "TRUE") s.errorCorrected = true;
    in.SkipLines(2);              // 22-23
    in.ReadNumber(s.nodeNumber);  // 24
  });
}

}  // namespace doorkit
