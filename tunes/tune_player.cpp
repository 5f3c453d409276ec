// The tune player.
#include "tunes/tune_player.hpp"

#include "doorkit/comms/door_output.hpp"
#include "doorkit/comms/key_input.hpp"
#include "doorkit/machine/local_console.hpp"
#include "doorkit/machine/local_speaker.hpp"
#include "doorkit/session/door_session.hpp"
#include "doorkit/text.hpp"
#include "tunes/tune_table.hpp"

namespace tunes {

using doorkit::operator""_cp;

namespace {

constexpr int16_t kBarRow = 10;
constexpr int16_t kBarColour = 1;  // blue on black

void EndLine() {
  doorkit::DoorPrintLine("");
}

}  // namespace

// With ANSI the cursor ends on the first cell again, because MarkTuneBar prints wherever the
// cursor stands.
void DrawTuneBar(int16_t cells) {
  if (!doorkit::Session().ansiEnabled) {
    EndLine();
    EndLine();
    return;
  }
  doorkit::DoorGotoXY(1, kBarRow);
  doorkit::DoorSetColour(kBarColour, 0);
  for (int16_t i = 0; i < cells; ++i) doorkit::DoorPrint("▓"_cp);
  doorkit::DoorGotoXY(1, kBarRow);
}

// Moves no cursor and checks no bar length, so each call fills the cell after the last one. A tune
// with more marks than cells runs past its bar.
void MarkTuneBar() {
  doorkit::DoorSetColour(kBarColour, 0);
  doorkit::DoorPrint(doorkit::Session().ansiEnabled ? "█"_cp : ".");
}

// A null tune returns before anything is drawn. Tones and silences only switch the speaker, and
// the waits between them give the tune its length.
void PlayTune(int16_t song) {
  const Tune* tune = TuneForSong(song);
  if (tune == nullptr) return;
  DrawTuneBar(tune->barCells);
  for (const TuneAction& a : tune->actions) {
    switch (a.kind) {
      case TuneActionKind::kTone:
        doorkit::LocalSound(a.value);
        break;
      case TuneActionKind::kWait:
        // Keys wait for the prompt after the tune; a line that goes ends the call at once.
        doorkit::DoorLineDelay(a.value);
        break;
      case TuneActionKind::kSilence:
        doorkit::LocalNoSound();
        break;
      case TuneActionKind::kMark:
        MarkTuneBar();
        break;
    }
  }
  // From the bar on row 10, these two line ends take the cursor to row 12.
  EndLine();
  EndLine();
}

}  // namespace tunes
