// DOOR.SYS, the GAP drop file.
#include "doorkit/session/door_session.hpp"
#include "doorkit/session/drop_file_common.hpp"
#include "doorkit/session/drop_file_readers.hpp"

namespace doorkit {

namespace {

// Line 2 holds the rate of a call on a port; a local call (port 0) leaves it unread, rate 0.
void RateUnlessLocal(TextFileReader& in, DoorSession& s) {
  if (s.comPort != 0) {
    in.ReadNumber(s.baudRate);
  } else {
    in.SkipLines(1);
    s.baudRate = 0;
  }
}

constexpr DropFileLine kLines[] = {
    {1, ByText(ComPortFromText)},
    {2, ByOwnRead(RateUnlessLocal)},
    {4, AsNumber(&DoorSession::nodeNumber)},
    {10, AsText(&DoorSession::userName)},
    {11, AsText(&DoorSession::location)},
    {12, AsText(&DoorSession::phoneNumber)},
    {15, AsNumber(&DoorSession::securityLevel)},
    {19, AsNumber(&DoorSession::timeLimit)},  // minutes
    {20, TrueWhenLineIs(&DoorSession::ansiEnabled, "GR")},
    {36, AsText(&DoorSession::alias)},
    {38, SetWhenLineIs(&DoorSession::errorCorrected, "Y")},
};
static_assert(LinesRise(kLines));

}  // namespace

void ReadDoorSys() {
  static constexpr DropFileMessages kFile{"door.sys", "DOOR.SYS not found!", "DOOR.SYS!",
                                          "DOOR.SYS", "■ ERROR: Could not read from file: "_cp};
  Session() = ReadTextDropFile(kFile, kLines);
}

}  // namespace doorkit
