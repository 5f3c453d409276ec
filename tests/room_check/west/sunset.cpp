// The room check's fixture: a file that includes the room that includes its own, so the rooms
// make a cycle while the files make none.
#include "east/dawn.hpp"
