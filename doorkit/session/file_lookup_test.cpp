// DOS-style names found on a Linux file system in any case.
#include "doorkit/session/file_lookup.hpp"

#include <gtest/gtest.h>

#include "test_support/session_fixture.hpp"

namespace doorkit::testing {
namespace {

TEST(FileLookupTest, EachPartIsFoundAsWrittenInCapitalsOrInAnyCase) {
  ScratchDir dir;
  for (const char* name : {"DOOR.SYS", "Mixed.Dat", "Sub/Inner.txt", "Look.Alike", "LOOK.ALIKE",
                           "look.ALIKE", "Odd.One", "odd.oNE"}) {
    dir.Write(name, "x");
  }
  const std::string d = dir.path();
  std::string dos = d;
  for (char& c : dos) {
    if (c == '/') c = '\\';
  }
  struct Case {
    std::string name, path;
  } cases[] = {
      {d + "/DOOR.SYS", d + "/DOOR.SYS"},
      {d + "/door.sys", d + "/DOOR.SYS"},
      {d + "/mixed.dat", d + "/Mixed.Dat"},
      {d + "/sub/inner.TXT", d + "/Sub/Inner.txt"},
      {"C:" + dos + "\\SUB\\INNER.TXT", d + "/Sub/Inner.txt"},
      {d + "/Sub/../door.sys", d + "/Sub/../DOOR.SYS"},
      // Among look-alikes the name as written wins, then the smallest in byte order.
      {d + "/look.Alike", d + "/LOOK.ALIKE"},
      {d + "/look.ALIKE", d + "/look.ALIKE"},
      {d + "/ODD.one", d + "/Odd.One"},
      // Missing: the rest as written.
      {d + "/none/door.sys", d + "/none/door.sys"},
      {d + "/sub/none.txt", d + "/Sub/none.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(LocalPath(c.name), c.path) << c.name;
  EXPECT_EQ(LocalPath(""), ".");
}

}  // namespace
}  // namespace doorkit::testing
