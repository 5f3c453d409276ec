// Output to both sides: the local screen through the ANSI writer, and the caller's line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "doorkit/text.hpp"

namespace doorkit {

void DoorPrint(std::string_view text);
void DoorPrintLine(std::string_view text);
void DoorPrintNumber(int32_t number);
void DoorSetColour(int16_t foreground, int16_t background);
int16_t DoorForeground();
int16_t DoorBackground();
void DoorClearScreen();
void DoorGotoXY(int16_t column, int16_t row);
Text AnsiColourCode(uint8_t attribute);
void RemoteSendText(std::string_view text);

// Texts for the sysop alone: straight to the local console, never to the caller.
void LocalConsoleWrite(std::string_view text);

}  // namespace doorkit
