// TRIBBS.SYS, the TriBBS drop file.
#include "doorkit/session/door_session.hpp"
#include "doorkit/session/drop_file_common.hpp"
#include "doorkit/session/drop_file_readers.hpp"

namespace doorkit {

namespace {

constexpr DropFileLine kLines[] = {
    {2, AsText(&DoorSession::userName)},
    {4, AsNumber(&DoorSession::securityLevel)},
    {6, TrueWhenLineIs(&DoorSession::ansiEnabled, "Y")},
    {7, AsNumber(&DoorSession::timeLimit)},  // minutes
    {11, AsNumber(&DoorSession::nodeNumber)},
    {12, AsNumber(&DoorSession::comPort)},
    {13, AsNumber(&DoorSession::baudRate)},
    {16, SetWhenLineIs(&DoorSession::errorCorrected, "Y")},
    {19, AsText(&DoorSession::alias)},
};
static_assert(LinesRise(kLines));

}  // namespace

void ReadTribbsSys() {
  static constexpr DropFileMessages kFile{"tribbs.sys", "TRIBBS.SYS not found!", "TRIBBS.SYS!",
                                          "TRIBBS.SYS!"};
  // Assigns the session as a whole, so references to it stay good but its earlier field values are
  // replaced.
  Session() = ReadTextDropFile(kFile, kLines);
}

}  // namespace doorkit
