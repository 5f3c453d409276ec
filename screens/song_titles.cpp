// The tune titles.
#include "screens/song_titles.hpp"

#include <array>

namespace screens {

namespace {

// Looks up the title of a song by its number. The table is in song order, so song n stands at
// index n - 1. SongTitle reads it, and SongListTitle goes through SongTitle except for the songs
// that the list words in its own way.
constexpr std::array<std::string_view, tunes::kSongCount> kTitles = {
    "Sweet Child 'o Mine",
    "Ambulance Siren",
    "Popeye",
    "Monty Python",
    "Battle Hymn of the Republic",
    "Little Brown Jug",
    "Colt 45",
    "A Bicycle Built for Two",
    "Hail to the Chief",
    "Hail, Hail the Gang's All Here",
    "Sailor's Hornpipe",
    "Looney Tunes",
    "Cradle Song",
    "Pomp and Circumstance",
    "Oh Susannah",
    "Peter and the Wolf",
    "The Ruler of the Queen's Navee",
    "The Syncopated Clock",
    "Turkey in the Straw",
    "Volga Boatman's Song",
    "Dragnet",
    "The Irish Washerwoman",
    "Pop Goes the Weasel",
    "The Whistler and His Dog",
    "Tit-Willow",
    "Yellow Rose of Texas",
};

}  // namespace

std::string_view SongTitle(int16_t song) {
  // This check keeps the index below within the table: song 26 gives index 25, and 27 never
  // reaches it.
  if (song > tunes::kSongCount) return {};
  return kTitles[song <= 1 ? 0 : song - 1];
}

std::string_view SongListTitle(int song) {
  switch (song) {
    case 10:
      return "Hail the Gang's All Here";
    case 17:
      return "Ruler of the Queens Navee";
    case 24:
      return "The Whistler and His Boy";
    default:
      return SongTitle(static_cast<int16_t>(song));
  }
}

}  // namespace screens
