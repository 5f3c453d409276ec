// Chat between the sysop and the caller, started by F10 and ended by the sysop's ESC.
#pragma once

#include <cstdint>

#include "doorkit/text.hpp"

namespace doorkit {

// Runs a whole chat, in the split layout for an ANSI terminal and the line layout otherwise,
// and gives the screen of entry back to both sides when the sysop presses ESC.
void ChatMode();
bool ChatActive();
// How many chats this run has held: a prompt that served the sysop's keys itself tells from it
// whether one of them opened a chat.
int ChatsHeld();
// The sysop asked for a chat that opens later (F10 while a tune plays): a page in progress was
// answered at this moment, whenever its chat starts.
void ChatAsked();

// Line layout: types one character with word wrap at column 80.
void ChatTypeWrapped(uint8_t k);
// Split layout: erases the unfinished last word of a full line (79 characters) on both screens,
// shortens the line to what stays, and returns what goes on the next line.
Text ChatWrapWord(Text& line, uint8_t k);
// Split layout: clears a full pane and writes its last four lines back at its top, in the pane's
// colour (15 = the sysop's pane, anything else the caller's).
void ChatScrollPane(int16_t colour);

}  // namespace doorkit
