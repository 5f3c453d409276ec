// Paging the sysop.
#include "app/paging.hpp"

namespace app {

void AskPageReason() {}
void ShowPagingNotice() {}
void PlayChatSong() {}
void FinishedPagingPrompt() {}

}  // namespace app
