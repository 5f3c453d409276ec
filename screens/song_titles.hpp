// The titles of the 26 paging tunes: as the settings editor names the current song, and as the
// ANSI song list names them.
#pragma once

#include <cstdint>
#include <string_view>

#include "tunes/tune_table.hpp"

namespace screens {

// The title of song 1-26 (1 for anything below); empty above 26, where no tune plays.
std::string_view SongTitle(int16_t song);
// The title that the ANSI song list shows for song 1-26; three are worded to fit the list.
std::string_view SongListTitle(int song);

}  // namespace screens
