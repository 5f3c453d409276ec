// The door application's thin layer over the door kit: printing, line and key input, the pause
// prompt, centring, case folding and the colour shortcuts.
#pragma once

#include <cstdint>
#include <string_view>

#include "doorkit/text.hpp"

namespace app {

using doorkit::Text;

void Print(std::string_view text);
void PrintLn(std::string_view text);
void PrintNum(int16_t number);
void NewLine();
void ClearScreen();
void PrintRepeated(char c, int count);
Text CentreText(std::string_view text);
Text NormalizeCase(std::string_view text);

// Waits for a key in the set (compared upper-cased), without echo.
void GetKeyIn(char& destination, std::string_view keys);
enum class Echo { kPlain, kMasked };
void ReadLine(Text& destination, int maxLength, Echo echo);
void PausePrompt();

void SetRed();
void SetBlue();
void SetLightBlue();
void SetYellow();
void SetLightGray();
void SetMagenta();
void SetLightMagenta();
void SetWhite();
void SetCyan();
void SetLightCyan();
void SetWhiteOnGray();

}  // namespace app
