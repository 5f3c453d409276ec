// The sysop's tune tools, run outside a call: the list of tunes, playing one, and writing one as
// a sound file.
#pragma once

#include <string>

namespace app {

// One line a tune on standard output, tab-separated: song, title, bar cells, marks, tones,
// waits, silences, rests, rest ms, total ms, lowest Hz, highest Hz. 0, or 1 when output failed.
int ListTunes();
// Plays song 1-26 on the installed speaker with its bar on the local console. 2 for a song
// number outside the table.
int PlayTuneTool(int song);
// Writes song 1-26 as a WAV file (square wave, 44.1 kHz, mono, 16-bit). 2 for a song number
// outside the table, 1 when the file cannot be written.
int WriteTuneWav(int song, const std::string& path);

}  // namespace app
