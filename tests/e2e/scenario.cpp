// The scenario fixture: settings records, the start of a call, and the checks after every call.
#include "tests/e2e/scenario.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <sstream>

namespace e2e {

namespace {

// Writes the low byte first: 300 (0x012C) becomes 2C 01. Going through uint16_t keeps the shift
// free of sign bits, so a negative value also yields its two plain bytes.
void PutInt16(std::string& out, int16_t v) {
  auto u = static_cast<uint16_t>(v);
  out += static_cast<char>(u & 0xFF);
  out += static_cast<char>(u >> 8);
}

// Both bytes are widened as unsigned, or a low byte of 0x80 and above would spread its sign over
// the high one. The caller must make sure that at + 1 is inside the string.
int16_t GetInt16(const std::string& in, size_t at) {
  auto lo = static_cast<uint8_t>(in[at]);
  auto hi = static_cast<uint8_t>(in[at + 1]);
  return static_cast<int16_t>(lo | (hi << 8));
}

}  // namespace

// Bytes 0-9 hold the five numbers, byte 10 the password's length and bytes 11-20 its text. The
// password must fit in 10 characters: the field is cut there but the length byte is not, and
// Decode refuses a length above 10.
std::string DoorSettings::Encode() const {
  std::string out;
  for (int16_t v : {chatSong, editSecLevel, minutesAllowed, isOpen, isRestricted}) PutInt16(out, v);
  out += static_cast<char>(password.size());
  std::string field = password;
  // Zero padding keeps the record at 21 bytes whatever the password's length.
  field.resize(10, '\0');
  return out + field;
}

std::optional<DoorSettings> DoorSettings::Decode(const std::string& bytes) {
  // Every fixed offset below relies on this size check coming first.
  if (bytes.size() != 21) return std::nullopt;
  DoorSettings s;
  s.chatSong = GetInt16(bytes, 0);
  s.editSecLevel = GetInt16(bytes, 2);
  s.minutesAllowed = GetInt16(bytes, 4);
  s.isOpen = GetInt16(bytes, 6);
  s.isRestricted = GetInt16(bytes, 8);
  auto length = static_cast<uint8_t>(bytes[10]);
  // The values the door itself can write; the scenarios never plant others.
  bool valid = s.chatSong >= 1 && s.chatSong <= kNoTune && s.editSecLevel >= 0 &&
               s.minutesAllowed >= 2 && s.minutesAllowed <= 30 &&
               (s.isOpen == 0 || s.isOpen == 1) && (s.isRestricted == 0 || s.isRestricted == 1) &&
               length <= 10;
  if (!valid) return std::nullopt;
  // Takes only the counted characters, so whatever fills the rest of the field has no effect on a
  // comparison of two records.
  s.password = bytes.substr(11, length);
  return s;
}

std::string ToString(const DoorSettings& s) {
  std::ostringstream os;
  os << "{song " << s.chatSong << ", edit level " << s.editSecLevel << ", minutes "
     << s.minutesAllowed << ", open " << s.isOpen << ", restricted " << s.isRestricted
     << ", password '" << s.password << "'}";
  return os.str();
}

// Tries the caller's side 0, 1 and 2 rows lower, and one shift that matches throughout is enough.
std::string ScreensDiffer(const DoorRig& rig, const std::vector<int>& sysopOnlyRows) {
  auto skipped = [&](int y) {
    return std::find(sysopOnlyRows.begin(), sysopOnlyRows.end(), y) != sysopOnlyRows.end();
  };
  // Sysop's row y against the caller's row y + shift: the first cell that differs.
  auto firstDifference = [&](int shift) -> std::string {
    // The second bound stops at the caller's last row: on 25 rows, shift 2 still pairs row 23 with
    // row 25.
    for (int y = 1; y <= 23 && y + shift <= rig.caller.Rows(); ++y) {
      // Skipped rows are numbered as on the sysop's screen, whatever the shift.
      if (skipped(y)) continue;
      for (int x = 1; x <= 80; ++x) {
        uint8_t sc = rig.sysop.CharAt(x, y), cc = rig.caller.CharAt(x, y + shift);
        uint8_t sa = rig.sysop.AttrAt(x, y), ca = rig.caller.AttrAt(x, y + shift);
        // A blank shows its background only.
        bool blank = sc == ' ' && cc == ' ';
        // On two blanks only the high four bits count: attributes 0x07 and 0x0F agree, 0x07 and
        // 0x17 do not.
        if (sc != cc || (blank ? (sa & 0xF0) != (ca & 0xF0) : sa != ca)) {
          std::ostringstream os;
          os << "cell (" << x << "," << y << "): sysop '" << sc << "' attr " << int(sa)
             << ", caller's row " << y + shift << ": '" << cc << "' attr " << int(ca);
          return os.str();
        }
      }
    }
    return "";
  };
  // The local window ends at row 23 and the caller's screen at row 25, so text that runs past
  // row 23 scrolls the sysop's side up to two rows before the caller's side scrolls at all.
  for (int shift = 0; shift <= 2; ++shift) {
    if (firstDifference(shift).empty()) return "";
  }
  // No shift matched, so the report names the first difference of the unshifted screens.
  return firstDifference(0);
}

void Scenario::WriteSettings(const DoorSettings& settings) {
  rig.WriteFile("PrlyBox.Dat", settings.Encode());
}

std::optional<DoorSettings> Scenario::SettingsOnDisk() const {
  return DoorSettings::Decode(rig.ReadFile("PrlyBox.Dat"));
}

// The files and the form feed setting have to be in place before the door starts.
void StartCallOn(DoorRig& rig, const std::string& name, int securityLevel, bool ansi,
                 const DoorSettings& settings, std::vector<std::string> extraArgs) {
  rig.WriteConfig("GAP");
  rig.WriteDoorSys(name, securityLevel, ansi);
  rig.WriteFile("PrlyBox.Dat", settings.Encode());
  rig.caller.SetFormFeedClears(true);
  std::vector<std::string> args = {"door.cfg", "--speaker=none"};
  // Extra options follow the default ones on the command line.
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  rig.Start({.sysopTerminal = true, .line = CallerLine::kCom1, .args = args});
}

void Scenario::StartCall(const std::string& name, int securityLevel, bool ansi,
                         const DoorSettings& settings, std::vector<std::string> extraArgs) {
  StartCallOn(rig, name, securityLevel, ansi, settings, std::move(extraArgs));
}

::testing::AssertionResult Scenario::ScreensAgree(const std::vector<int>& sysopOnlyRowsNow) {
  if (rig.WaitUntil([&] { return ScreensDiffer(rig, sysopOnlyRowsNow).empty(); })) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "rows 1-23 of the two screens differ: " << ScreensDiffer(rig, sysopOnlyRowsNow) << "\n"
         << rig.Describe();
}

void Scenario::Settle(double seconds) {
  // The condition never holds, so the wait lasts its full time and its result means nothing.
  rig.WaitUntil([] { return false; }, seconds);
}

void CheckAfterCall(DoorRig& rig, const std::vector<int>& sysopOnlyRows, bool compareScreens,
                    bool settingsFileExpected) {
  if (compareScreens) {
    bool agree = rig.WaitUntil([&] { return ScreensDiffer(rig, sysopOnlyRows).empty(); });
    EXPECT_TRUE(agree) << "rows 1-23 of the two screens differ: "
                       << ScreensDiffer(rig, sysopOnlyRows) << "\n"
                       << rig.Describe();
  }
  struct stat st {};
  bool exists = stat((rig.Dir() + "/PrlyBox.Dat").c_str(), &st) == 0;
  // A scenario that expects no settings file may still find one, and then it must be valid too.
  if (settingsFileExpected || exists) {
    std::string bytes = rig.ReadFile("PrlyBox.Dat");
    EXPECT_TRUE(DoorSettings::Decode(bytes).has_value())
        << "the settings file is not 21 valid bytes: " << bytes.size() << " bytes";
  }
}

// GoogleTest calls this even after a failed ASSERT in the test body, so a scenario that needs
// other checks must set the three fields before it can stop early.
void Scenario::TearDown() {
  CheckAfterCall(rig, sysopOnlyRows, compareScreens, settingsFileExpected);
}

}  // namespace e2e
