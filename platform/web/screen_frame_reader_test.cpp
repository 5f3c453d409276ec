// Reading the door's frames back into cells: whatever the painter sends, full or changed cells
// only, the reader ends with the door's cells, colours and cursor.
#include "platform/web/screen_frame_reader.hpp"

#include <gtest/gtest.h>

#include "platform/charset/cp437.hpp"
#include "platform/screen/console.hpp"
#include "platform/screen/screen_painter.hpp"

namespace platform::web {
namespace {

// The first cell where the reader differs from the console, or "".
std::string FirstDifference(const Console& console, const ScreenFrameReader& reader) {
  for (int y = 1; y <= kFrameRows; ++y) {
    for (int x = 1; x <= kFrameColumns; ++x) {
      if (reader.At(x, y).glyph != Cp437Glyph(console.CharAt(x, y)) ||
          reader.At(x, y).attr != console.AttrAt(x, y)) {
        return "(" + std::to_string(x) + "," + std::to_string(y) + ")";
      }
    }
  }
  return "";
}

TEST(ScreenFrameReader, FollowsThePaintersFramesCellForCell) {
  Console console;
  ScreenPainter painter;
  ScreenFrameReader reader;
  reader.Feed(painter.Paint(console, 80, 25));
  EXPECT_EQ(FirstDifference(console, reader), "");
  reader.TakeChangedRows();

  // Every attribute, every byte (the control range is glyphs too), a cell in the last column.
  for (int i = 0; i < 256; ++i) {
    console.GotoXY(1 + i % 64, 2 + i / 64);
    console.SetTextAttr(static_cast<uint8_t>(i));
    console.Write(static_cast<uint8_t>(i == 7 || i == 8 || i == 10 || i == 13 ? 'x' : i));
  }
  console.MutableCells()[((20 - 1) * 80 + 79) * 2] = 0xDB;
  console.MutableCells()[((20 - 1) * 80 + 79) * 2 + 1] = 0x9E;
  console.GotoXY(10, 12);
  reader.Feed(painter.Paint(console, 80, 25));
  EXPECT_EQ(FirstDifference(console, reader), "");
  EXPECT_EQ(reader.CursorX(), console.CursorColumn());
  EXPECT_EQ(reader.CursorY(), console.CursorRow());
  EXPECT_TRUE(reader.CursorVisible());
  uint32_t rows = reader.TakeChangedRows();
  EXPECT_EQ(rows, (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 19));

  // Changed cells only, then a full redraw after the painter forgets what it sent.
  console.GotoXY(5, 3);
  console.SetTextAttr(0x1F);
  console.Write(std::string_view("Paging"));
  console.SetCursorShape(kCursorHidden);
  std::string frame = painter.Paint(console, 80, 25);
  EXPECT_LT(frame.size(), 100u);
  reader.Feed(frame);
  EXPECT_EQ(FirstDifference(console, reader), "");
  EXPECT_FALSE(reader.CursorVisible());
  EXPECT_EQ(reader.TakeChangedRows(), 1u << 2);
  painter.Invalidate();
  reader.Feed(painter.Paint(console, 80, 25));
  EXPECT_EQ(FirstDifference(console, reader), "");
}

TEST(ScreenFrameReader, FramesCutAnywhereAndBells) {
  Console console;
  console.SetTextAttr(0x4E);
  console.Write(std::string_view("\xb0\xb1\xb2 \x01 caf\x82"));
  ScreenPainter painter;
  std::string frame = painter.Paint(console, 80, 25) + "\a\a";
  ScreenFrameReader reader;
  // One byte at a time: sequences and UTF-8 glyphs split between reads.
  for (char c : frame) reader.Feed(std::string_view(&c, 1));
  EXPECT_EQ(FirstDifference(console, reader), "");
  EXPECT_EQ(reader.TakeBells(), 2);
  EXPECT_EQ(reader.TakeBells(), 0);
}

TEST(ScreenFrameReader, BytesNoPainterSendsLeaveTheCellsSound) {
  ScreenFrameReader reader;
  reader.Feed("\x1b[999;999H\x1b[9999999999;xm\x1b[5;5Hok\xff\xc3(\x1b[;H\x1b[2");
  EXPECT_EQ(reader.At(5, 5).glyph, U'o');
  EXPECT_EQ(reader.At(6, 5).glyph, U'k');
  EXPECT_EQ(reader.At(7, 5).glyph, U'\uFFFD');
  EXPECT_EQ(reader.At(9, 5).glyph, U'(');
}

TEST(ScreenFrameReader, RowJsonHoldsGlyphsAndAttributes) {
  Console console;
  console.SetTextAttr(0x1F);
  console.Write(std::string_view("<\x01"));
  ScreenPainter painter;
  ScreenFrameReader reader;
  reader.Feed(painter.Paint(console, 80, 25));
  std::string row = RowJson(reader, 1);
  EXPECT_TRUE(row.starts_with("[1,\"\\u003c\xe2\x98\xba   ")) << row;
  EXPECT_NE(row.find(",\"1f1f0707"), std::string::npos) << row;
  EXPECT_TRUE(row.ends_with("07\"]")) << row;
}

}  // namespace
}  // namespace platform::web
