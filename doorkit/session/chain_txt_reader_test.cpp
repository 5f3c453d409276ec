// CHAIN.TXT: every field of its table, seconds into minutes, short and broken files, the look-up.
#include <gtest/gtest.h>

#include "doorkit/session/drop_file_readers.hpp"
#include "test_support/session_fixture.hpp"

namespace doorkit::testing {
namespace {

using Lines = std::vector<std::string>;

// Reads an example CHAIN.TXT, edited case by case, and compares the whole session with the
// expected one. ExampleChain gives the session for the unedited file, and each case describes its
// difference from that as an edit of the lines, an edit of the session, or an error message.
DoorSession ExampleChain() {
  DoorSession s;
  s.alias = "KATHERINE";
  s.userName = "Katherine Johnson";
  s.securityLevel = 70;
  s.ansiEnabled = true;
  s.timeLimit = 45;
  s.baudRate = 14400;
  s.comPort = 1;
  return s;  // location, phone, node and error correction keep their values
}

DropFileCase Seconds(const char* name, std::string seconds, int16_t minutes) {
  return {name, [seconds](Lines& l) { l[15] = seconds; },
          [minutes](DoorSession& s) { s.timeLimit = minutes; }};
}

class ChainTxtTest : public DropFileTest {};

TEST_F(ChainTxtTest, ReadsEveryFieldOfItsTable) {
  const std::vector<DropFileCase> cases = {
      {"the example", nullptr, nullptr},
      Seconds("a second less than an hour", "3599", 59),
      Seconds("59 seconds", "59", 0),
      Seconds("negative, toward zero", "-119", -1),
      Seconds("the low 16 bits, signed", "40000", -425),
      {"no ANSI", [](Lines& l) { l[13] = "0"; }, [](DoorSession& s) { s.ansiEnabled = false; }},
      {"error correction is never touched", nullptr, nullptr, {}, true},
      {"cut short after the name", [](Lines& l) { l.resize(3); },
       [](DoorSession& s) {
         s.securityLevel = 0;
         s.ansiEnabled = false;
         s.timeLimit = 0;
         s.baudRate = 0;
         s.comPort = 0;
       }},
      {"seconds with a fraction", [](Lines& l) { l[15] = "2700.000"; }, nullptr,
       "■ ERROR reading from file: |CHAIN.TXT!"},
  };
  RunCases(ReadChainTxt, "CHAIN.TXT", "chain.txt", ExampleChain(), cases);
}

TEST_F(ChainTxtTest, FindsTheFileOrReportsItMissing) {
  CheckLookup(ReadChainTxt, {"chain.txt"}, "chain.txt", "CHAIN.TXT not found!");
}

}  // namespace
}  // namespace doorkit::testing
