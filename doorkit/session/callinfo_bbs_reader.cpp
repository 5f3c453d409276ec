// CALLINFO.BBS, the WC drop file.
#include "doorkit/session/door_session.hpp"
#include "doorkit/session/drop_file_common.hpp"
#include "doorkit/session/drop_file_readers.hpp"

namespace doorkit {

namespace {

// Line 2 gives the rate as a code (leading blanks allowed, anything else not a number is code
// 0); any other code leaves the rate as it is.
void RateCode(const Text& line, DoorSession& s) {
  static constexpr int32_t kRates[] = {2400, 300, 1200, 9600, 19200, 0};
  int32_t code = NumberOrZero(line);
  if (code >= 0 && code <= 5) s.baudRate = kRates[code];
}

constexpr DropFileLine kLines[] = {
    {1, ByText(NameAndAlias)},
    {2, ByText(RateCode)},
    {3, AsText(&DoorSession::location)},
    {4, AsNumber(&DoorSession::securityLevel)},
    {5, AsNumber(&DoorSession::timeLimit)},  // minutes
    {6, TrueWhenLineIs(&DoorSession::ansiEnabled, "COLOR")},
    {17, AsText(&DoorSession::phoneNumber)},
    {29, ByText(ComPortFromText)},
    {33, SetUnlessLineIs(&DoorSession::errorCorrected, "Normal Connection")},
    {35, AsNumber(&DoorSession::nodeNumber)},
};
static_assert(LinesRise(kLines));

}  // namespace

void ReadCallinfoBbs() {
  static constexpr DropFileMessages kFile{"callinfo.bbs", "CALLINFO.BBS not found!",
                                          "CALLINFO.BBS!", "CALLINFO.BBS!"};
  Session() = ReadTextDropFile(kFile, kLines);
}

}  // namespace doorkit
