// Printing, input and colour helpers over the door kit.
#include "app/prompt_helpers.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "doorkit/comms/caller_input_filter.hpp"
#include "doorkit/comms/door_output.hpp"
#include "doorkit/comms/key_input.hpp"
#include "doorkit/comms/prepared_output.hpp"
#include "doorkit/comms/prompt_waits.hpp"
#include "doorkit/session/door_session.hpp"
#include "doorkit/session/time_accounting.hpp"

namespace app {

using namespace doorkit;

void Print(std::string_view text) {
  DoorPrint(text);
}
void PrintLn(std::string_view text) {
  DoorPrintLine(text);
}
void PrintNum(int16_t number) {
  DoorPrintNumber(number);
}
void NewLine() {
  DoorPrintLine("");
}

void ClearScreen() {
  SetWhite();
  DoorClearScreen();
}

void PrintRepeated(char c, int count) {
  for (int i = 0; i <= count; ++i) Print(std::string_view(&c, 1));
}

Text CentreText(std::string_view text) {
  if (text.size() >= 80) return Text(text);
  return Text((80 - text.size()) / 2, ' ') + Text(text);
}

Text NormalizeCase(std::string_view text) {
  Text out(text);
  for (std::size_t i = 1; i < out.size(); ++i) {
    bool beginsWord = out[i - 1] == ' ';
    if (!beginsWord && out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] + 32);
  }
  return out;
}

namespace {
char UpperCaseKey(uint8_t k) {
  return static_cast<char>(k >= 'a' && k <= 'z' ? k - 32 : k);
}
}  // namespace

void GetKeyIn(char& destination, std::string_view keys) {
  for (;;) {
    char k = UpperCaseKey(DoorGetKey());
    if (keys.find(k) != std::string_view::npos) {
      destination = k;
      return;
    }
  }
}

void ReadLine(Text& destination, int maxLength, Echo echo) {
  Text line;
  // Room for the whole line at once: a key that the line takes allocates nothing.
  line.reserve(static_cast<std::size_t>(std::max(maxLength, 0)));
  // Printable ASCII and the line's own keys: nothing else a caller sends is echoed or kept.
  CallerInputFilter filter(InputField::kLine);
  for (;;) {
    std::optional<uint8_t> key = filter.Take(DoorGetKey(), SessionClockMs);
    if (!key) continue;
    uint8_t k = *key;
    if (k == 13 || k == 14) break;
    if (k == 8) {
      if (!line.empty()) {
        line.pop_back();
        DoorPrint("\b \b");
      }
    } else if (k == 21 || k == 24) {
      for (; !line.empty(); line.pop_back()) DoorPrint("\b \b");
    } else if (static_cast<int>(line.size()) < maxLength) {
      line += static_cast<char>(k);
      DoorPrint(echo == Echo::kMasked ? std::string_view("*") : std::string_view(&line.back(), 1));
    }
  }
  destination = line;
  NewLine();
}

namespace {

// The animated word's frames, made once before the animation: each frame is its first colour,
// the move to the word and the word with one letter in lower case, printed as one prepared
// output. The bytes are those of SetBlue, SetLightBlue and the letters printed one after another.
class PauseFrames {
 public:
  static constexpr std::size_t kSteps = 8;
  explicit PauseFrames(const DoorCursor& word);
  void Draw(int step) const { DoorPrintPrepared(frames_[static_cast<std::size_t>(step)]); }

 private:
  std::array<PreparedOutput, kSteps> frames_;
};

// Run once a prompt, and built small: none of it is on a frame's path.
[[gnu::cold]] PauseFrames::PauseFrames(const DoorCursor& word) {
  static constexpr std::string_view kWord = "PAUSE";
  // The lower-case letter moves along the word and back.
  static constexpr std::array<std::size_t, kSteps> kLowerAt = {0, 1, 2, 3, 4, 3, 2, 1};
  constexpr uint8_t kBlue = 0x01;
  constexpr uint8_t kLightBlue = 0x09;
  for (std::size_t step = 0; step < kSteps; ++step) {
    const std::size_t lower = kLowerAt[step];
    const char lowerLetter = static_cast<char>(kWord[lower] + 32);
    PreparedOutput& frame = frames_[step];
    // The cycle's first frame starts light blue.
    frame.Colour(step == 0 ? kLightBlue : kBlue);
    frame.EndPrint();
    frame.Cursor(word);
    frame.Print(kWord.substr(0, lower));
    frame.Colour(kLightBlue);
    frame.Print(std::string_view(&lowerLetter, 1));
    frame.Colour(kBlue);
    frame.Print(kWord.substr(lower + 1));
    frame.EndPrint();
  }
}

}  // namespace

void PausePrompt() {
  // What the sysop typed meanwhile is served (a hot key acts) without waiting for another key.
  DoorServeLocalKeys();
  if (!Session().ansiEnabled) {
    Print("[ ] PAUSE [ ]");
    DoorGetKey();
    return;
  }
  // Each screen's own places, should lines for the sysop alone have set the two apart.
  const DoorCursor start = DoorWhere();
  SetRed();
  Print("[");
  SetWhite();
  Print("■"_cp);
  SetRed();
  Print("] ");
  SetLightMagenta();
  const DoorCursor word = DoorWhere();
  Print("PAUSE");
  SetRed();
  Print(" [");
  SetWhite();
  Print("■"_cp);
  SetRed();
  Print("]");
  // Eight frames of 100 ms.
  const PauseFrames frames(word);
  DoorAnimateUntilKey(static_cast<int>(PauseFrames::kSteps), 100,
                      [&frames](int step) { frames.Draw(step); });
  DoorGetKey();
  DoorGotoCursor(start);
}

void SetRed() {
  DoorSetColour(4, 0);
}
void SetBlue() {
  DoorSetColour(1, 0);
}
void SetLightBlue() {
  DoorSetColour(9, 0);
}
void SetYellow() {
  DoorSetColour(14, 0);
}
void SetLightGray() {
  DoorSetColour(7, 0);
}
void SetMagenta() {
  DoorSetColour(5, 0);
}
void SetLightMagenta() {
  DoorSetColour(13, 0);
}
void SetWhite() {
  DoorSetColour(15, 0);
}
void SetCyan() {
  DoorSetColour(3, 0);
}
void SetLightCyan() {
  DoorSetColour(11, 0);
}
void SetWhiteOnGray() {
  DoorSetColour(15, 7);
}

}  // namespace app
