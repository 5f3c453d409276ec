// The shell escape.
#include "doorkit/comms/drop_to_dos.hpp"

namespace doorkit {

void DropToDos() {}

}  // namespace doorkit
