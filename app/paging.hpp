// Paging the sysop: the reason, the notice, the tune and the "Finished paging" prompt.
#pragma once

namespace app {

void AskPageReason();
void ShowPagingNotice();
void PlayChatSong();
void FinishedPagingPrompt();

}  // namespace app
