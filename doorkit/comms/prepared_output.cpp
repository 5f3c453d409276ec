// Prepared output: each piece handed to both screens as what it is, the line's bytes at once.
#include "doorkit/comms/prepared_output.hpp"

#include <limits>
#include <stdexcept>

#include "doorkit/comms/caller_screen.hpp"
#include "doorkit/comms/local_ansi_writer.hpp"
#include "doorkit/comms/serial_port.hpp"
#include "doorkit/session/door_session.hpp"

namespace doorkit {

// Appends the bytes to caller_ and records them as an offset and size, not a pointer, so a piece
// stays valid when the string grows and moves. The length check comes before any change, so a
// throw leaves the output as it was, and both casts below fit in 32 bits.
void PreparedOutput::Add(Kind kind, std::string_view callerBytes) {
  if (caller_.size() + callerBytes.size() > std::numeric_limits<uint32_t>::max()) {
    throw std::length_error("a prepared piece of output is too long");
  }
  if (pieces_.empty()) pieces_.reserve(kPiecesReserved);
  Piece piece;
  piece.kind = kind;
  piece.callerAt = static_cast<uint32_t>(caller_.size());
  piece.callerSize = static_cast<uint32_t>(callerBytes.size());
  caller_ += callerBytes;
  pieces_.push_back(piece);
}

void PreparedOutput::Colour(uint8_t attribute) {
  Add(Kind::kColour, AnsiColourSequence(attribute).View());
  // Add knows nothing of attributes, so it is filled in on the piece just appended.
  pieces_.back().attribute = attribute;
}

void PreparedOutput::Cursor(const DoorCursor& at) {
  // Decided when the output is made, not when it is printed: without ANSI no piece is kept.
  if (!Session().ansiEnabled) return;
  // Closes the text before the move, since the move goes to the line as a print of its own.
  EndPrint();
  Add(Kind::kCursor, CursorPosition(at.callerColumn, at.callerRow).View());
  Piece& piece = pieces_.back();
  piece.endsPrint = true;
  // The index the push_back below will fill, so it must be read first; likewise localAt is the
  // size of local_ before its bytes are appended.
  piece.cursor = static_cast<uint32_t>(cursors_.size());
  const AnsiSequence local = CursorPosition(at.localColumn, at.localRow);
  cursors_.push_back(
      {at, static_cast<uint32_t>(local_.size()), static_cast<uint32_t>(local.View().size())});
  local_ += local.View();
}

void PreparedOutput::Print(std::string_view text) {
  if (text.empty()) return;
  // The scan for control bytes is done once here, so each later printing can skip it.
  Add(LocalAnsiWriter::IsPlain(text) ? Kind::kPlain : Kind::kText, text);
}

void PreparedOutput::EndPrint() {
  if (!pieces_.empty()) pieces_.back().endsPrint = true;
}

[[gnu::noinline]] void PreparedOutput::Show(LocalAnsiWriter& screen, const Piece& piece,
                                            bool callerScreen) const {
  // For a colour or cursor piece these bytes matter only if the screen's writer cannot take the
  // direct path, as when it is inside a sequence.
  const std::string_view bytes(caller_.data() + piece.callerAt, piece.callerSize);
  switch (piece.kind) {
    case Kind::kColour:
      screen.WriteColour(piece.attribute, bytes);
      return;
    case Kind::kCursor: {
      const CursorMove& move = cursors_[piece.cursor];
      if (callerScreen) {
        screen.WriteCursorPosition(move.at.callerColumn, move.at.callerRow, bytes);
      } else {
        screen.WriteCursorPosition(move.at.localColumn, move.at.localRow,
                                   std::string_view(local_.data() + move.localAt, move.localSize));
      }
      return;
    }
    case Kind::kPlain:
      screen.WritePlain(bytes);
      return;
    case Kind::kText:
      screen.Write(bytes);
      return;
  }
}

void DoorPrintPrepared(const PreparedOutput& output) {
  LocalAnsiWriter& local = LocalWriter();
  if (LocalMode()) [[unlikely]] {
    // A local call: nothing goes to a line, and nothing follows the caller's screen.
    for (const PreparedOutput::Piece& piece : output.pieces_) output.Show(local, piece, false);
    return;
  }
  LocalAnsiWriter& caller = CallerView().Follower();
  // A text that makes the gathered output outgrow its limit waits for the line: then each print
  // hands over its own, as it would have.
  const bool oneText = TxPending() + output.caller_.size() < kTxGatherLimit;
  // Start of the bytes not yet handed to the line. With pieces of 5, 6 and 2 bytes, the first two
  // ending a print, the loop sends 0 to 5 and 5 to 11, and the last call sends 11 to 13.
  std::size_t printFrom = 0;
  for (const PreparedOutput::Piece& piece : output.pieces_) {
    output.Show(local, piece, false);
    output.Show(caller, piece, true);
    if (!oneText && piece.endsPrint) {
      const std::size_t end = piece.callerAt + piece.callerSize;
      TxPutText(std::string_view(output.caller_.data() + printFrom, end - printFrom));
      printFrom = end;
    }
  }
  // With oneText, printFrom is still 0 and this is the whole output; otherwise it is what follows
  // the last ended print.
  TxPutText(std::string_view(output.caller_.data() + printFrom, output.caller_.size() - printFrom));
}

}  // namespace doorkit
