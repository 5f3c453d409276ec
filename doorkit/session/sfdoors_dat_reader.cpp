// SFDOORS.DAT, the SF drop file.
#include "doorkit/session/door_session.hpp"
#include "doorkit/session/drop_file_common.hpp"
#include "doorkit/session/drop_file_readers.hpp"

namespace doorkit {

namespace {

// Maps line numbers of a text drop file to session fields, each with its own conversion.
// ReadTextDropFile applies the table, and its result replaces the whole session at once. New rows
// must keep the line numbers rising, or the compile-time check below stops the build.
constexpr DropFileLine kLines[] = {
    {2, ByText(NameAndAlias)},
    {5, AsNumber(&DoorSession::baudRate)},
    {6, AsNumber(&DoorSession::comPort)},
    {7, AsNumber(&DoorSession::timeLimit)},  // minutes
    {10, TrueWhenLineIs(&DoorSession::ansiEnabled, "TRUE")},
    {11, AsNumber(&DoorSession::securityLevel)},
    {21, SetWhenLineIs(&DoorSession::errorCorrected, "TRUE")},
    {24, AsNumber(&DoorSession::nodeNumber)},
};
static_assert(LinesRise(kLines));

}  // namespace

void ReadSfdoorsDat() {
  static constexpr DropFileMessages kFile{"sfdoors.dat", "SFDOORS.DAT not found!", "SFDOORS.DAT!",
                                          "SFDOORS.DAT!"};
  Session() = ReadTextDropFile(kFile, kLines);
}

}  // namespace doorkit
