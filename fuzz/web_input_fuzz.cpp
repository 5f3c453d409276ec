// Fuzzes what a browser or a door can send the web console: requests through the routes without a
// session, the page's key messages, a proxy's forwarding headers, and a door's frames with their
// notes into the cell reader and the node's state.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys/keyboard.hpp"
#include "platform/share/console_note.hpp"
#include "platform/share/console_share_protocol.hpp"
#include "platform/web/browser_keys.hpp"
#include "platform/web/forwarded_client.hpp"
#include "platform/web/screen_frame_reader.hpp"
#include "platform/web/web_routes.hpp"

namespace {

// The input is cut at 0xFF bytes into the request's parts, then what is left.
std::string_view Part(std::string_view& rest) {
  std::size_t end = rest.find('\xff');
  std::string_view part = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  platform::web::WebRoutes routes("0123456789abcdef0123456789abcdef", false, nullptr);
  platform::web::WebRequest request;
  request.method = std::string(Part(rest));
  request.target = std::string(Part(rest));
  request.cookie = std::string(Part(rest));
  request.origin = std::string(Part(rest));
  request.host = std::string(Part(rest));
  request.contentType = std::string(Part(rest));
  request.body = std::string(Part(rest));
  request.upgrade = !request.body.empty() && request.body[0] == 'u';
  platform::web::WebReply reply = routes.Handle(request, 0);
  // Without a session nothing but the login page and its answers is served.
  std::string path = request.target.substr(0, request.target.find('?'));
  if (path != "/login" && (reply.status == 200 || reply.acceptUpgrade)) abort();

  // Key records come in whole pairs, and never the keys held back from afar.
  platform::web::BrowserKeys keys;
  std::string records = keys.Translate(Part(rest), 0);
  if (records.size() % 2 != 0) abort();
  for (std::size_t i = 0; i < records.size(); i += 2) {
    uint8_t tag = static_cast<uint8_t>(records[i]);
    uint8_t key = static_cast<uint8_t>(records[i + 1]);
    if (tag == platform::share::kKey && (key == 0 || key == platform::share::kDetachKey)) abort();
    if (tag == platform::share::kExtendedKey && key == platform::scan::kAltD) abort();
    if (tag != platform::share::kKey && tag != platform::share::kExtendedKey) abort();
  }

  // What a proxy forwards names an address, or leaves the peer's own.
  std::string peer(Part(rest));
  std::string_view forwardedFor = Part(rest);
  std::string_view forwardedProto = Part(rest);
  platform::web::ForwardedClient client =
      platform::web::ClientBehindProxy(peer, false, forwardedFor, forwardedProto, "127.0.0.1");
  if (client.address != peer && platform::web::CanonicalAddress(client.address).empty()) abort();

  // What the node does, as the door's state notes among its frames say it: any description read
  // is written again to a line that reads back as itself.
  platform::ConsoleNoteReader noteReader;
  std::string screen;
  std::vector<platform::ConsoleNote> notes;
  noteReader.Feed(rest, &screen, &notes);
  for (const platform::ConsoleNote& note : notes) {
    if (note.kind != platform::NoteKind::kState) continue;
    std::string line =
        platform::share::FormatNodeDescription(platform::share::ParseNodeDescription(note.text));
    if (platform::share::FormatNodeDescription(platform::share::ParseNodeDescription(line)) !=
        line) {
      abort();
    }
  }

  platform::web::ScreenFrameReader reader;
  reader.Feed(rest);
  if (reader.TakeChangedRows() >> platform::web::kFrameRows) abort();
  for (int y = 1; y <= platform::web::kFrameRows; ++y) {
    if (platform::web::RowJson(reader, y).empty()) abort();
  }
  return 0;
}
