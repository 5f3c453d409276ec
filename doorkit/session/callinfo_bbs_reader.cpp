// CALLINFO.BBS, the WC drop file.
#include "doorkit/session/door_session.hpp"
#include "doorkit/session/drop_file_common.hpp"
#include "doorkit/session/drop_file_readers.hpp"

namespace doorkit {

namespace {

// The rate codes of line 2; any other code leaves the rate as it is.
void ApplyRateCode(int32_t code, int32_t& baudRate) {
  static constexpr int32_t kRates[] = {2400, 300, 1200, 9600, 19200, 0};
  if (code >= 0 && code <= 5) baudRate = kRates[code];
}

}  // namespace

void ReadCallinfoBbs() {
  static constexpr DropFileMessages kFile{"callinfo.bbs", "CALLINFO.BBS not found!",
                                          "CALLINFO.BBS!", "CALLINFO.BBS!"};
  ReadTextDropFile(kFile, [](TextFileReader& in) {
    DoorSession& s = Session();
    Text line;
    in.ReadLine(s.userName);  // 1
    if (!in.Failed()) s.alias = s.userName;
    in.ReadLine(line);  // 2
    if (!in.Failed()) ApplyRateCode(NumberOrZero(line), s.baudRate);
    in.ReadLine(s.location);         // 3
    in.ReadNumber(s.securityLevel);  // 4
    in.ReadNumber(s.timeLimit);      // 5
    line.clear();
    in.ReadLine(line);  // 6
    if (!in.Failed()) s.ansiEnabled = line == "COLOR";
    in.SkipLines(10);            // 7-16
    in.ReadLine(s.phoneNumber);  // 17
    in.SkipLines(11);            // 18-28
    line.clear();
    in.ReadLine(line);  // 29
    if (!in.Failed()) s.comPort = PortFromComText(line);
    in.SkipLines(3);  // 30-32
    line.clear();
    in.ReadLine(line);  // 33
    if (!in.Failed() && line != "Normal Connection") s.errorCorrected = true;
    in.SkipLines(1);              // 34
    in.ReadNumber(s.nodeNumber);  // 35
  });
}

}  // namespace doorkit
