// The tune tools.
#include "app/tune_tools.hpp"

#include "doorkit/comms/door_output.hpp"
#include "doorkit/machine/tool_io.hpp"
#include "screens/song_titles.hpp"
#include "tunes/tune_figures.hpp"
#include "tunes/tune_player.hpp"
#include "tunes/tune_render.hpp"
#include "tunes/tune_table.hpp"

namespace app {

namespace {

// Returned for a song number outside the table; output that fails returns 1 instead.
constexpr int kUsageError = 2;

// Must pass before a number is narrowed to int16_t or its tune is dereferenced: 65537, for
// instance, would narrow to 1 and pass for the first tune.
bool KnownSong(int song) {
  if (song >= 1 && song <= tunes::kSongCount) return true;
  doorkit::ToolError("parleybox: there is no tune " + std::to_string(song) +
                     "; the tunes are numbered 1 to " + std::to_string(tunes::kSongCount) + "\n");
  return false;
}

// Builds one tab-separated row: number, title, then ten figures in the order of the heading in
// ListTunes, so a column added to one must be added to the other.
std::string FiguresLine(int song) {
  const tunes::TuneFigures f =
      tunes::ComputeTuneFigures(*tunes::TuneForSong(static_cast<int16_t>(song)));
  std::string line = std::to_string(song);
  line += '\t';
  line += screens::SongTitle(static_cast<int16_t>(song));
  // The list needs a single element type, hence the widening of the narrower figures to int64_t.
  for (int64_t n : {int64_t{f.barCells}, int64_t{f.marks}, int64_t{f.tones}, int64_t{f.waits},
                    int64_t{f.silences}, int64_t{f.rests}, f.restMs, f.totalMs, int64_t{f.lowestHz},
                    int64_t{f.highestHz}}) {
    line += '\t';
    line += std::to_string(n);
  }
  return line + '\n';
}

}  // namespace

int ListTunes() {
  std::string all =
      "Tune\tTitle\tCells\tMarks\tTones\tWaits\tSilences\tRests\tRest ms\tTotal ms\tLowest Hz\t"
      "Highest Hz\n";
  for (int song = 1; song <= tunes::kSongCount; ++song) all += FiguresLine(song);
  // The table goes out in one call, and an empty result from it means success.
  return doorkit::ToolPrint(all).empty() ? 0 : 1;
}

int PlayTuneTool(int song) {
  if (!KnownSong(song)) return kUsageError;
  doorkit::DoorGotoXY(1, 7);
  doorkit::DoorSetColour(15, 0);
  doorkit::DoorPrint(std::to_string(song) + ": ");
  doorkit::DoorPrint(screens::SongTitle(static_cast<int16_t>(song)));
  tunes::PlayTune(static_cast<int16_t>(song));
  doorkit::DoorSetColour(7, 0);
  return 0;
}

int WriteTuneWav(int song, const std::string& path) {
  if (!KnownSong(song)) return kUsageError;
  // The tune is rendered in full before the path is touched. The writer must get the same sample
  // rate, or pitch and length would change.
  std::vector<int16_t> samples =
      tunes::RenderTune(*tunes::TuneForSong(static_cast<int16_t>(song)), tunes::kRenderSampleRate);
  std::string error = doorkit::ToolWriteWav(path, samples, tunes::kRenderSampleRate);
  if (error.empty()) return 0;
  doorkit::ToolError("parleybox: cannot write " + path + ": " + error + "\n");
  return 1;
}

}  // namespace app
