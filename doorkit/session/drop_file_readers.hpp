// The drop-file readers: each fills the session from its BBS package's file in the
// configured directory, or ends the run with its message.
#pragma once

namespace doorkit {

void ReadDoorSys();
void ReadDorinfo1Def();
void ReadCallinfoBbs();
void ReadSfdoorsDat();
void ReadPcboardSys();
void ReadChainTxt();
void ReadTribbsSys();
void ReadDoor32Sys();

}  // namespace doorkit
