// Sending a picture's pieces to both sides.
#include "screens/picture_canvas.hpp"

#include "doorkit/comms/door_output.hpp"

namespace screens {

// Prints a composed picture piece by piece, with a line end after all but the last.
void SendPieces(const std::vector<doorkit::Text>& pieces) {
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i + 1 < pieces.size()) {
      doorkit::DoorPrintLine(pieces[i]);
    } else {
      doorkit::DoorPrint(pieces[i]);
    }
  }
}

// Each end is where the next piece starts: ends 3 and 5 give bytes 0 to 2, then 3 and 4.
void SendPieces(std::string_view bytes, std::span<const std::size_t> ends) {
  std::size_t from = 0;
  for (std::size_t i = 0; i < ends.size(); ++i) {
    std::string_view piece = bytes.substr(from, ends[i] - from);
    if (i + 1 < ends.size()) {
      doorkit::DoorPrintLine(piece);
    } else {
      doorkit::DoorPrint(piece);
    }
    from = ends[i];
  }
}

}  // namespace screens
