// CHAIN.TXT, the WWIV drop file.
#include "doorkit/session/door_session.hpp"
#include "doorkit/session/drop_file_common.hpp"
#include "doorkit/session/drop_file_readers.hpp"

namespace doorkit {

namespace {

// Line 16 gives the seconds left, as a 16-bit number; whole minutes, the fraction dropped.
void SecondsLeft(int32_t number, DoorSession& s) {
  s.timeLimit = static_cast<int16_t>(static_cast<int16_t>(number) / 60);
}

constexpr DropFileLine kLines[] = {
    {2, AsText(&DoorSession::alias)},
    {3, AsText(&DoorSession::userName)},
    {11, AsNumber(&DoorSession::securityLevel)},
    {14, TrueWhenLineIs(&DoorSession::ansiEnabled, "1")},
    {16, ByNumber(SecondsLeft)},
    {20, AsNumber(&DoorSession::baudRate)},
    {21, AsNumber(&DoorSession::comPort)},
};
static_assert(LinesRise(kLines));

}  // namespace

void ReadChainTxt() {
  static constexpr DropFileMessages kFile{"CHAIN.TXT", "CHAIN.TXT not found!", "CHAIN.TXT!",
                                          "CHAIN.TXT!"};
  Session() = ReadTextDropFile(kFile, kLines);
}

}  // namespace doorkit
