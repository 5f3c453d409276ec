// The sysop's shell escape (Alt+D) while the caller stays connected.
#pragma once

namespace doorkit {

void DropToDos();

}  // namespace doorkit
