// The program-wide session record.
#include "doorkit/session/door_session.hpp"

namespace doorkit {

DoorSession& Session() {
  static DoorSession session;
  return session;
}

}  // namespace doorkit
