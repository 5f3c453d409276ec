// Prepared output: each piece handed to both screens as what it is, the line's bytes at once.
#include "doorkit/comms/prepared_output.hpp"

#include <limits>
#include <stdexcept>

#include "doorkit/comms/caller_screen.hpp"
#include "doorkit/comms/local_ansi_writer.hpp"
#include "doorkit/comms/serial_port.hpp"
#include "doorkit/session/door_session.hpp"

namespace doorkit {

void PreparedOutput::Add(Kind kind, std::string_view callerBytes) {
  if (callerBytes.size() > std::numeric_limits<uint32_t>::max()) {
    throw std::length_error("a prepared piece of output is too long");
  }
  if (pieces_.empty()) pieces_.reserve(kPiecesReserved);
  Piece piece;
  piece.kind = kind;
  piece.callerSize = static_cast<uint32_t>(callerBytes.size());
  caller_ += callerBytes;
  pieces_.push_back(piece);
}

void PreparedOutput::Colour(uint8_t attribute) {
  Add(Kind::kColour, AnsiColourSequence(attribute).View());
  pieces_.back().attribute = attribute;
}

void PreparedOutput::Cursor(const DoorCursor& at) {
  if (!Session().ansiEnabled) return;
  EndPrint();
  Add(Kind::kCursor, CursorPosition(at.callerColumn, at.callerRow).View());
  Piece& piece = pieces_.back();
  piece.endsPrint = true;
  cursors_.push_back(at);
  const AnsiSequence local = CursorPosition(at.localColumn, at.localRow);
  piece.localSize = static_cast<uint8_t>(local.View().size());
  local_ += local.View();
}

void PreparedOutput::Print(std::string_view text) {
  if (text.empty()) return;
  Add(LocalAnsiWriter::IsPlain(text) ? Kind::kPlain : Kind::kText, text);
}

void PreparedOutput::EndPrint() {
  if (!pieces_.empty()) pieces_.back().endsPrint = true;
}

void DoorPrintPrepared(const PreparedOutput& output) {
  LocalAnsiWriter& local = LocalWriter();
  CallerScreen& caller = CallerView();
  const bool remote = !LocalMode();
  // A text that makes the gathered output outgrow its limit waits for the line: then each print
  // hands over its own, as it would have.
  const bool oneText = !remote || TxPending() + output.caller_.size() < kTxGatherLimit;
  std::size_t printFrom = 0;
  std::size_t callerAt = 0;
  std::size_t localAt = 0;
  const DoorCursor* at = output.cursors_.data();
  for (const PreparedOutput::Piece& piece : output.pieces_) {
    const std::string_view bytes(output.caller_.data() + callerAt, piece.callerSize);
    callerAt += piece.callerSize;
    switch (piece.kind) {
      case PreparedOutput::Kind::kColour:
        local.WriteColour(piece.attribute, bytes);
        if (remote) caller.FollowColour(piece.attribute, bytes);
        break;
      case PreparedOutput::Kind::kCursor:
        local.WriteCursorPosition(
            at->localColumn, at->localRow,
            std::string_view(output.local_.data() + localAt, piece.localSize));
        localAt += piece.localSize;
        if (remote) caller.FollowCursorPosition(at->callerColumn, at->callerRow, bytes);
        ++at;
        break;
      case PreparedOutput::Kind::kPlain:
        local.WritePlain(bytes);
        if (remote) caller.FollowPlain(bytes);
        break;
      case PreparedOutput::Kind::kText:
        local.Write(bytes);
        if (remote) caller.Follow(bytes);
        break;
    }
    if (!oneText && piece.endsPrint) {
      TxPutText(std::string_view(output.caller_.data() + printFrom, callerAt - printFrom));
      printFrom = callerAt;
    }
  }
  if (!remote) return;
  TxPutText(std::string_view(output.caller_.data() + printFrom, output.caller_.size() - printFrom));
}

}  // namespace doorkit
