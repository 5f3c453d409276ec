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

// Line 3, the rate. A local line (comm type 0) stays local unless a line option takes the call,
// which then runs at this rate; only that option needs it, so a rate that is not a number is left
// unread rather than refused. A remote line without a rate must not become a local call.
void RateByCommType(TextFileReader& in, DoorSession& s) {
  if (s.commType == kCommLocal) {
    Text rate;
    in.ReadLine(rate);
    while (!rate.empty() && rate.back() == ' ') rate.pop_back();
    s.statedRate = std::max<int32_t>(0, ParseNumberText(rate).value_or(0));
    s.baudRate = 0;
  } else {
    in.ReadNumber(s.baudRate);
    if (!in.Failed() && s.baudRate <= 0) s.baudRate = UnstatedLineRate(s);
  }
}

// Line 10, the emulation: 0 ASCII, 1 ANSI, 2 AVATAR, 3 RIP, 4 max graphics.
void Emulation(int32_t number, DoorSession& s) {
  s.ansiEnabled = static_cast<int16_t>(number) >= 1;
}

constexpr DropFileLine kLines[] = {
    {1, AsNumber(&DoorSession::commType)},  // 0 local, 1 serial, 2 telnet socket
    {2, AsNumber(&DoorSession::commHandle)},
    {3, ByOwnRead(RateByCommType)},
    // 4-5: the BBS software, the caller's record number
    {6, AsText(&DoorSession::userName)},
    {7, AsText(&DoorSession::alias)},
    {8, AsNumber(&DoorSession::securityLevel)},
    {9, AsNumber(&DoorSession::timeLimit)},  // minutes
    {10, ByNumber(Emulation)},
    {11, AsNumber(&DoorSession::nodeNumber)},
};
static_assert(LinesRise(kLines));

}  // namespace

void ReadDoor32Sys() {
  static constexpr DropFileMessages kFile{"door32.sys", "DOOR32.SYS not found!", "DOOR32.SYS!",
                                          "DOOR32.SYS!"};
  DoorSession s = ReadTextDropFile(kFile, kLines);
  // A line the door cannot take over is a file it cannot read.
  if (s.commType < kCommLocal || s.commType > kCommSocket) DropFileUnreadable(kFile);
  Session() = s;
}

}  // namespace doorkit
