// What every end-to-end scenario shares: a settings file written and checked byte for byte, the
// start of a call, and the checks that follow every scenario (both screens agree, the settings
// file is whole).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/door_rig.hpp"

namespace e2e {

// The door's 21-byte settings record, as the file holds it.
struct DoorSettings {
  int16_t chatSong = 1;
  int16_t editSecLevel = 0;
  int16_t minutesAllowed = 3;
  int16_t isOpen = 1;
  int16_t isRestricted = 0;
  std::string password = "tulip";
  bool operator==(const DoorSettings&) const = default;

  std::string Encode() const;
  // The record in the bytes, or nothing when they are not 21 bytes the door could have written.
  static std::optional<DoorSettings> Decode(const std::string& bytes);
};

// The shortest tune (about five seconds), so a page still plays one.
inline constexpr int16_t kShortTune = 2;
// A tune number above the table: a page goes straight to its prompt.
inline constexpr int16_t kNoTune = 27;
// Long enough that the door's time limit never ends a scenario on a loaded machine.
inline constexpr int16_t kRoomyMinutes = 30;
// Waits that cover a tune and a start-up under the sanitizers on a busy machine.
inline constexpr double kLongWait = 40;

std::string ToString(const DoorSettings& s);

// The first cell of rows 1-23 where the two screens differ in character or colour, skipping the
// rows that only the sysop's side shows; empty when they agree. The caller's side may stand up to
// two rows lower, where the sysop's shorter window has scrolled first.
std::string ScreensDiffer(const DoorRig& rig, const std::vector<int>& sysopOnlyRows = {});

// Writes the configuration (GAP), a DOOR.SYS for the caller and the settings, then starts the
// door on a pty line with the speaker silent. The caller's terminal clears on a form feed.
void StartCallOn(DoorRig& rig, const std::string& name, int securityLevel, bool ansi,
                 const DoorSettings& settings, std::vector<std::string> extraArgs = {});

// The checks after a call, for a rig of a scenario's own (TearDown runs them on the fixture's).
void CheckAfterCall(DoorRig& rig, const std::vector<int>& sysopOnlyRows, bool compareScreens,
                    bool settingsFileExpected);

// A scenario: a rig in a fresh directory, and after the test the checks that hold for every call.
class Scenario : public ::testing::Test {
 protected:
  void TearDown() override;

  // StartCallOn the fixture's rig.
  void StartCall(const std::string& name, int securityLevel, bool ansi,
                 const DoorSettings& settings, std::vector<std::string> extraArgs = {});
  void WriteSettings(const DoorSettings& settings);
  std::optional<DoorSettings> SettingsOnDisk() const;
  // Reads both sides until rows 1-23 agree (the sysop's side is drawn a moment after the
  // caller's); the failure shows both screens.
  ::testing::AssertionResult ScreensAgree(const std::vector<int>& sysopOnlyRowsNow = {});
  // Reads both sides for a while without expecting anything: what the door sends while it waits.
  void Settle(double seconds = 0.3);

  // Asserted by TearDown: the rows where the screens may differ, and whether the door got far
  // enough to have a settings file.
  std::vector<int> sysopOnlyRows;
  bool compareScreens = true;
  bool settingsFileExpected = true;

  DoorRig rig;
};

}  // namespace e2e
