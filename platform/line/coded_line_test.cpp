// A translated line over a device that takes only a few bytes at a time: no character is ever
// split or reordered, and telnet and UTF-8 stack in the right order.
#include "platform/line/coded_line.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <random>
#include <string>

#include "platform/charset/cp437.hpp"
#include "platform/line/enter_codec.hpp"
#include "platform/line/socket_line_device.hpp"
#include "platform/line/telnet_codec.hpp"
#include "platform/line/utf8_codec.hpp"

namespace platform {
namespace {

using namespace platform::literals;

struct WireRecord {
  std::string wire;  // what went on the line
  std::function<void(uint8_t)> sink;
  ReceiveSink run;             // set where the line above takes runs
  size_t takePerWrite = 1000;  // bytes the device takes per write
  bool timeOut = false;        // the device takes nothing and the deadline passes
  bool gone = false;
  int closes = 0;
};

class Wire final : public LineDevice {
 public:
  explicit Wire(WireRecord& r) : r_(r) {}
  void Configure(int32_t, int, int, int) override {}
  void StartReceiver(std::function<void(uint8_t)> sink) override { r_.sink = std::move(sink); }
  void StartRunReceiver(ReceiveSink sink) override {
    r_.run = sink;
    r_.sink = [sink](uint8_t b) { sink(&b, 1); };
  }
  WriteResult Write(uint8_t byte, int64_t deadlineMs) override {
    size_t n = 0;
    return WriteSome(&byte, 1, deadlineMs, &n);
  }
  WriteResult WriteSome(const uint8_t* bytes, size_t count, int64_t, size_t* written) override {
    *written = 0;
    if (r_.gone) return WriteResult::kLineGone;
    if (r_.timeOut) return WriteResult::kTimedOut;
    *written = std::min(count, r_.takePerWrite);
    r_.wire.append(reinterpret_cast<const char*>(bytes), *written);
    return WriteResult::kSent;
  }
  bool Carrier() override { return !r_.gone; }
  bool ClearToSend() override { return true; }
  void Close() override { ++r_.closes; }

 private:
  WireRecord& r_;
};

// Sends the text as the serial driver does: as much as the line takes, until all went.
void SendAll(LineDevice& line, std::string_view text) {
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  size_t left = text.size();
  while (left > 0) {
    size_t n = 0;
    ASSERT_EQ(line.WriteSome(p, left, 0, &n), WriteResult::kSent);
    ASSERT_GT(n, 0u);
    p += n;
    left -= n;
  }
}

TEST(CodedLine, ACharacterCutByTheDeviceGoesOutWholeBeforeTheNext) {
  for (size_t take : {1u, 2u, 3u, 5u, 1000u}) {
    SCOPED_TRACE(take);
    WireRecord r;
    r.takePerWrite = take;
    auto line = Utf8Line(std::make_unique<Wire>(r));
    SendAll(*line, "a╔═b"_cp);
    size_t n = 0;
    ASSERT_EQ(line->WriteSome(nullptr, 0, 0, &n), WriteResult::kSent);  // flushes any tail
    EXPECT_EQ(r.wire, "a╔═b");
  }
}

TEST(CodedLine, TimeOutsAndADeadLineAreReportedNotRetried) {
  WireRecord r;
  r.takePerWrite = 1;
  auto line = Utf8Line(std::make_unique<Wire>(r));
  size_t n = 0;
  const uint8_t box = 0xC9;  // ╔, three bytes of UTF-8
  ASSERT_EQ(line->WriteSome(&box, 1, 0, &n), WriteResult::kSent);
  EXPECT_EQ(n, 1u) << "started, so the door's byte counts as written";
  r.timeOut = true;
  EXPECT_EQ(line->Write('x', 0), WriteResult::kTimedOut);
  r.timeOut = false;
  r.gone = true;
  EXPECT_EQ(line->Write('x', 0), WriteResult::kLineGone);
  EXPECT_FALSE(line->Carrier());
  r.gone = false;
  r.takePerWrite = 100;
  EXPECT_EQ(line->Write('y', 0), WriteResult::kSent);
  EXPECT_EQ(r.wire, "╔y") << "the character's tail first, then the next";
}

TEST(CodedLine, TelnetUnderUtf8) {
  WireRecord r;
  auto line = Utf8Line(TelnetLine(std::make_unique<Wire>(r)));
  std::string got;
  line->StartReceiver([&](uint8_t b) { got += static_cast<char>(b); });
  // A client agreeing to options while its user types an accented name and Enter.
  for (char c : std::string("\xFF\xFB\x18Jos\xC3\xFF\xFD\x01\xA9\r\n"))
    r.sink(static_cast<uint8_t>(c));
  EXPECT_EQ(got, std::string("José\r"_cp));
  SendAll(*line, std::string("█"_cp) + "\xFF");
  EXPECT_EQ(r.wire, "█\u00A0") << "UTF-8 has no 0xFF byte, so telnet doubles nothing";

  WireRecord raw;
  auto telnetOnly = TelnetLine(std::make_unique<Wire>(raw));
  SendAll(*telnetOnly, "\xFF");
  EXPECT_EQ(raw.wire, "\xFF\xFF");
}

template <class C>
std::unique_ptr<LineCodec> MakeCodec() {
  return std::make_unique<C>();
}

// Runs encoded at once, over a device that takes a few bytes at a time: the wire carries what
// each byte encoded alone gives, in order, whatever the device cuts.
TEST(CodedLine, RunsGoOutAsTheirBytesOneByOne) {
  struct Case {
    const char* name;
    std::unique_ptr<LineDevice> (*line)(std::unique_ptr<LineDevice>);
    std::unique_ptr<LineCodec> (*codec)();
  };
  const Case cases[] = {
      {"enter", EnterLine, MakeCodec<EnterCodec>},
      {"telnet", TelnetLine, MakeCodec<TelnetCodec>},
      {"utf8", Utf8Line, MakeCodec<Utf8Codec>},
  };
  std::mt19937 random(437);
  for (const Case& c : cases) {
    for (size_t take : {1u, 2u, 3u, 7u, 100000u}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(take));
      std::string text;
      for (int i = 0; i < 3000; ++i) {
        text += random() % 4 == 0 ? static_cast<char>(0xC0 + random() % 64)
                                  : static_cast<char>(random() % 4 == 0 ? 0xFF : 'a' + i % 26);
      }
      std::string expected;
      auto codec = c.codec();
      for (char b : text) codec->Encode(static_cast<uint8_t>(b), expected);
      WireRecord r;
      r.takePerWrite = take;
      auto line = c.line(std::make_unique<Wire>(r));
      SendAll(*line, text);
      size_t n = 0;
      ASSERT_EQ(line->WriteSome(nullptr, 0, 0, &n), WriteResult::kSent);  // flushes any tail
      EXPECT_EQ(r.wire, expected);
    }
  }
}

// What the door gets from the line, decoded a byte at a time by fresh codecs, the innermost first:
// what a run handed over at once must give, wherever the kernel's reads cut it.
std::string DecodedOneByOne(std::vector<std::unique_ptr<LineCodec>> codecs, std::string_view in) {
  std::string bytes(in);
  for (auto& codec : codecs) {
    std::string out;
    for (char b : bytes) codec->Decode(static_cast<uint8_t>(b), out);
    bytes.swap(out);
  }
  return bytes;
}

std::unique_ptr<LineDevice> Utf8OverTelnet(std::unique_ptr<LineDevice> inner) {
  return Utf8Line(TelnetLine(std::move(inner)));
}
std::unique_ptr<LineDevice> Utf8OverEnter(std::unique_ptr<LineDevice> inner) {
  return Utf8Line(EnterLine(std::move(inner)));
}

TEST(CodedLine, ReceivedRunsCutAnywhereGiveEveryByteOnceInOrder) {
  struct Case {
    const char* name;
    std::unique_ptr<LineDevice> (*line)(std::unique_ptr<LineDevice>);
    std::vector<std::unique_ptr<LineCodec>> (*codecs)();
  };
  const Case cases[] = {
      {"enter", EnterLine,
       [] {
         std::vector<std::unique_ptr<LineCodec>> v;
         v.push_back(MakeCodec<EnterCodec>());
         return v;
       }},
      {"telnet", TelnetLine,
       [] {
         std::vector<std::unique_ptr<LineCodec>> v;
         v.push_back(MakeCodec<TelnetCodec>());
         return v;
       }},
      {"utf8 over telnet", Utf8OverTelnet,
       [] {
         std::vector<std::unique_ptr<LineCodec>> v;
         v.push_back(MakeCodec<TelnetCodec>());
         v.push_back(MakeCodec<Utf8Codec>());
         return v;
       }},
      {"utf8 over enter", Utf8OverEnter,
       [] {
         std::vector<std::unique_ptr<LineCodec>> v;
         v.push_back(MakeCodec<EnterCodec>());
         v.push_back(MakeCodec<Utf8Codec>());
         return v;
       }},
  };
  // Enter as CR NUL, CR LF and CR alone; IAC IAC, an option, a subnegotiation with an escaped
  // IAC; UTF-8 whole, broken off by ASCII and by a CR; CR CR LF.
  constexpr char kFixed[] =
      "ab\r\0cd\r\nef\rg\xFF\xFFh\xFF\xFB\x18i\xFF\xFA\x18\x00x\xFF\xFFm\xFF\xF0"
      "Jos\xC3\xA9 \xE2\x95\x94\xC3q\xE2\x95\r\r\n\xFFz";
  const std::string fixed(kFixed, sizeof kFixed - 1);
  std::mt19937 random(29);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every cut of the fixed text in two, then runs of random lengths over random bytes.
    std::vector<std::pair<std::string, std::vector<size_t>>> feeds;
    for (size_t cut = 0; cut <= fixed.size(); ++cut) feeds.push_back({fixed, {cut}});
    std::string noise;
    for (int i = 0; i < 4000; ++i) {
      const uint8_t pick[] = {0xFF, 0x0D, 0x0A, 0x00, 0xC3, 0xA9, 0xE2, 0xFA, 0xF0, 'a'};
      noise += static_cast<char>(random() % 3 == 0 ? random() % 256 : pick[random() % 10]);
    }
    std::vector<size_t> cuts;
    for (size_t at = 0; at < noise.size(); at += 1 + random() % 17) cuts.push_back(at);
    feeds.push_back({noise, cuts});

    for (const auto& [text, at] : feeds) {
      const std::string expected = DecodedOneByOne(c.codecs(), text);
      WireRecord r;
      auto line = c.line(std::make_unique<Wire>(r));
      std::string runs;
      line->StartRunReceiver({[](void* to, const uint8_t* bytes, size_t count) {
                                static_cast<std::string*>(to)->append(
                                    reinterpret_cast<const char*>(bytes), count);
                              },
                              &runs});
      ASSERT_NE(r.run.take, nullptr);
      size_t from = 0;
      for (size_t cut : at) {
        r.run(reinterpret_cast<const uint8_t*>(text.data()) + from, cut - from);
        from = cut;
      }
      r.run(reinterpret_cast<const uint8_t*>(text.data()) + from, text.size() - from);
      EXPECT_EQ(runs, expected) << "cut at " << (at.size() == 1 ? at[0] : 0);
    }
  }
}

// A caller who types and hangs up at once: every byte sent before the hang-up reaches the door,
// decoded, and then the line is gone.
TEST(CodedLine, AHangUpAfterARunLosesNoneOfIt) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  auto line = TelnetLine(OpenSocketLine(fds[0], nullptr));
  ASSERT_TRUE(line);
  std::string got;
  line->StartReceiver([&](uint8_t b) { got += static_cast<char>(b); });
  constexpr char kTyped[] =
      "abc\r\0de\xFF\xFF\xFF\xFD\x01"
      "f\r\ng";
  const std::string typed(kTyped, sizeof kTyped - 1);
  ASSERT_EQ(write(fds[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  close(fds[1]);
  const bool* gone = line->GoneFlag();
  ASSERT_NE(gone, nullptr) << "a socket's carrier is only its connection";
  EXPECT_FALSE(*gone);
  line->TakeInput(1024, 0);
  line->TakeInput(1024, 0);  // the next look finds the end
  EXPECT_EQ(got, std::string("abc\rde\xFF"
                             "f\rg"));
  EXPECT_TRUE(*gone);
  EXPECT_FALSE(line->Carrier());
}

TEST(CodedLine, ClosesTheDeviceUnderIt) {
  WireRecord r;
  {
    auto line = TelnetLine(std::make_unique<Wire>(r));
    line->Close();
  }
  EXPECT_GE(r.closes, 1);
}

}  // namespace
}  // namespace platform
