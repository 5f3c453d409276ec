// DOOR32.SYS, the drop file of BBS packages that hand a door its caller on a socket.
#include <algorithm>

#include "doorkit/session/door_session.hpp"
#include "doorkit/session/drop_file_common.hpp"
#include "doorkit/session/drop_file_readers.hpp"
#include "doorkit/session/number_text.hpp"

namespace doorkit {

namespace {

constexpr int16_t kCommLocal = 0;
constexpr int16_t kCommSocket = 2;

}  // namespace

void ReadDoor32Sys() {
  static constexpr DropFileMessages kFile{"door32.sys", "DOOR32.SYS not found!", "DOOR32.SYS!",
                                          "DOOR32.SYS!"};
  bool unknownCommType = false;
  ReadTextDropFile(kFile, [&](TextFileReader& in) {
    DoorSession& s = Session();
    int16_t emulation = 0;
    in.ReadNumber(s.commType);    // 1: 0 local, 1 serial, 2 telnet socket
    in.ReadNumber(s.commHandle);  // 2
    if (s.commType == kCommLocal) {
      // 3: local unless a line option takes the call, which then runs at this rate. Only that
      // option needs it, so a rate that is not a number is left unread rather than refused.
      Text rate;
      in.ReadLine(rate);
      while (!rate.empty() && rate.back() == ' ') rate.pop_back();
      s.statedRate = std::max<int32_t>(0, ParseNumberText(rate).value_or(0));
      s.baudRate = 0;
    } else {
      in.ReadNumber(s.baudRate);  // 3
      if (!in.Failed() && s.baudRate <= 0) s.baudRate = UnstatedLineRate(s);
    }
    in.SkipLines(2);                 // 4-5: the BBS software, the caller's record number
    in.ReadLine(s.userName);         // 6
    in.ReadLine(s.alias);            // 7
    in.ReadNumber(s.securityLevel);  // 8
    in.ReadNumber(s.timeLimit);      // 9
    in.ReadNumber(emulation);        // 10: 0 ASCII, 1 ANSI, 2 AVATAR, 3 RIP, 4 max graphics
    if (!in.Failed()) s.ansiEnabled = emulation >= 1;
    in.ReadNumber(s.nodeNumber);  // 11
    unknownCommType = s.commType < kCommLocal || s.commType > kCommSocket;
  });
  // A line the door cannot take over is a file it cannot read.
  if (unknownCommType) DropFileUnreadable(kFile);
}

}  // namespace doorkit
