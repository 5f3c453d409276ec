// The program-wide session record.
#include "doorkit/session/door_session.hpp"

namespace doorkit {

// Made at compile time: no constructor runs for it, and no guard is looked at on each use.
alignas(64) PARLEYBOX_CONSTINIT DoorSession gSession;

}  // namespace doorkit
