// DORINFO1.DEF, the RBBS drop file.
#include "doorkit/session/door_session.hpp"
#include "doorkit/session/drop_file_common.hpp"
#include "doorkit/session/drop_file_readers.hpp"

namespace doorkit {

namespace {

// Line 7 holds the first name in `userName` until line 8, the last name, completes it; the
// format gives no alias.
void LastName(const Text& line, DoorSession& s) {
  s.userName = (s.userName + " " + line).substr(0, kMaxTextField);
  s.alias = s.userName;
}

constexpr DropFileLine kLines[] = {
    {4, ByText(ComPortFromText)},
    {5, AsNumber(&DoorSession::baudRate)},
    {7, AsText(&DoorSession::userName)},  // the first name
    {8, ByText(LastName)},
    {9, AsText(&DoorSession::location)},
    {10, TrueWhenLineIs(&DoorSession::ansiEnabled, "1")},
    {11, AsNumber(&DoorSession::securityLevel)},
    {12, AsNumber(&DoorSession::timeLimit)},  // minutes
};
static_assert(LinesRise(kLines));

}  // namespace

void ReadDorinfo1Def() {
  static constexpr DropFileMessages kFile{"dorinfo1.def", "DORINFO1.DEF not found!",
                                          "DORINFO1.DEF!", "DORINFO1.DEF"};
  Session() = ReadTextDropFile(kFile, kLines);
}

}  // namespace doorkit
