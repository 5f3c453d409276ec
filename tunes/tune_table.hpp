// The 26 paging tunes, by song number.
#pragma once

#include <cstdint>
#include <vector>

#include "tunes/tune.hpp"

namespace tunes {

inline constexpr int kSongCount = 26;

// Song 1 at index 0; built once, on first use.
const std::vector<Tune>& TuneTable();

// The tune a song number plays: song 1 for anything below 2, none above 26.
const Tune* TuneForSong(int16_t song);

}  // namespace tunes
