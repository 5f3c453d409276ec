// The speaker back end a run asks for (--speaker=auto|pcspkr|alsa|none), and the names it goes by.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace platform {

enum class SpeakerChoice { Auto, Pcspkr, Alsa, None };

inline constexpr std::array<std::pair<SpeakerChoice, std::string_view>, 4> kSpeakerChoiceNames = {{
    {SpeakerChoice::Auto, "auto"},
    {SpeakerChoice::Pcspkr, "pcspkr"},
    {SpeakerChoice::Alsa, "alsa"},
    {SpeakerChoice::None, "none"},
}};

// The choice a name gives, exactly as written; nothing for any other name.
constexpr std::optional<SpeakerChoice> SpeakerChoiceNamed(std::string_view name) {
  for (const auto& [choice, choiceName] : kSpeakerChoiceNames) {
    if (choiceName == name) return choice;
  }
  return std::nullopt;
}

constexpr std::string_view SpeakerChoiceName(SpeakerChoice choice) {
  for (const auto& [known, name] : kSpeakerChoiceNames) {
    if (known == choice) return name;
  }
  return "auto";
}

}  // namespace platform
