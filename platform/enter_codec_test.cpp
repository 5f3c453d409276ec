// One Enter is one key: what the filter leaves of the ways clients send Enter.
#include "platform/enter_codec.hpp"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(EnterCodec, CrLfAndCrNulAreOneEnter) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::string in, out;
  };
  const Case cases[] = {
      {"CR alone", "y\rn", "y\rn"},
      {"CR LF", "y\r\nn", "y\rn"},
      {"CR NUL", "y\r\0n"s, "y\rn"},
      {"only the byte right after the CR", "\r\n\n\r\0\0"s, "\r\n\r\0"s},
      {"each CR of several", "\r\r\n\r\n", "\r\r\r"},
      {"LF and NUL elsewhere stay", "a\nb\0c"s, "a\nb\0c"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnterCodec codec;
    std::string out;
    for (char b : c.in) codec.Decode(static_cast<uint8_t>(b), out);
    EXPECT_EQ(out, c.out);
  }
  EnterCodec codec;  // the door's own bytes go out unchanged
  std::string sent;
  for (char b : "\r\n\0"s) codec.Encode(static_cast<uint8_t>(b), sent);
  EXPECT_EQ(sent, "\r\n\0"s);
}

}  // namespace
}  // namespace platform
