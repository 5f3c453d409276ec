// The door's hot-key table.
#include "app/sysop_hot_keys.hpp"

#include "doorkit/comms/chat_mode.hpp"
#include "doorkit/comms/drop_to_dos.hpp"
#include "doorkit/comms/hot_keys.hpp"
#include "doorkit/comms/status_line.hpp"
#include "doorkit/services/end_of_run.hpp"

namespace app {

void InstallSysopHotKeys() {
  using namespace doorkit::scan;
  doorkit::InstallHotKeys({
      {kF6, doorkit::TakeFiveMinutes, true},
      {kF7, doorkit::GiveFiveMinutes, true},
      {kF9, [] { doorkit::EndRun(0, doorkit::RunEndCause::kSysopHangUp); }, true},
      {kF10,
       [] {
         if (!doorkit::ChatActive()) doorkit::ChatMode();
       },
       false},
      {kHome, doorkit::ToggleStatusHelp, true},
      {kAltD, doorkit::DropToDos, false},
  });
}

}  // namespace app
