// The page's WebSocket: the node list, one node's screen and the rings go out, gathered while a
// message is on its way; the page's requests and keys come in. Both sides ping, so that a dead
// link shows as dead; a session that ends closes its sockets.
#pragma once

#include <algorithm>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <charconv>
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/system/clock.hpp"
#include "platform/web/browser_keys.hpp"
#include "platform/web/node_bridge.hpp"
#include "platform/web/page_socket_host.hpp"

namespace platform::web {

inline constexpr std::size_t kMaxPageMessage = 4096;
inline constexpr std::size_t kMaxRings = 16;
// The server pings every page this often; a page that sends nothing for kPageSilenceMs is gone.
inline constexpr int64_t kPagePingMs = 15'000;
inline constexpr int64_t kPageSilenceMs = 30'000;
// Answers and pings are sent before the state; a page that never reads gets no more than these.
inline constexpr std::size_t kMaxControlMessages = 8;

// The page asks with short texts: "o3" opens node 3's screen, "c" closes it, "k..." sends the
// bytes a terminal would send for the keys, "p" pings. The first message to the page says its
// role: {"role":"sysop"}, or {"role":"viewer"}, whose keys are refused.
template <class Stream>
class PageSocket : public std::enable_shared_from_this<PageSocket<Stream>>,
                   public ServerConnection,
                   public NodeBridge::Listener {
 public:
  PageSocket(PageSocketHost& server, Stream&& stream, std::string session, WebRole role)
      : server_(server),
        ws_(std::move(stream)),
        tick_(ws_.get_executor()),
        session_(std::move(session)),
        role_(role) {}
  ~PageSocket() override {
    server_.Bridge().RemoveListener(this);
    if (joined_) server_.Leave(this);
  }

  // Runs in the slot its HTTP connection held (the server's Upgrade).
  void Run(boost::beast::http::request<boost::beast::http::string_body> request) {
    joined_ = true;
    boost::beast::get_lowest_layer(ws_).expires_never();
    ws_.set_option(
        boost::beast::websocket::stream_base::timeout::suggested(boost::beast::role_type::server));
    ws_.read_message_max(kMaxPageMessage);
    auto self = this->shared_from_this();
    ws_.async_accept(request, [this, self](boost::system::error_code ec) {
      if (ec) return Close();
      server_.Bridge().AddListener(this);
      control_.push_back(role_ == WebRole::kViewer ? "{\"role\":\"viewer\"}"
                                                   : "{\"role\":\"sysop\"}");
      nodesDirty_ = true;
      heardMs_ = ReadMonotonicMs();
      nextPingMs_ = heardMs_ + kPagePingMs;
      Tick();
      Flush();
      Read();
    });
  }

  void Close() override {
    if (closed_) return;
    closed_ = true;
    tick_.cancel();
    server_.Bridge().RemoveListener(this);
    boost::system::error_code ignored;
    boost::beast::get_lowest_layer(ws_).socket().close(ignored);
  }

  void SessionEnded(const std::string& id) override {
    if (id == session_) Close();
  }

  void NodesChanged() override {
    nodesDirty_ = true;
    Flush();
  }
  void ScreenChanged(int node, uint32_t rows) override {
    if (node != node_) return;
    rows_ |= rows;
    cursorDirty_ = true;
    Flush();
  }
  void Rang(int node) override {
    if (rings_.size() < kMaxRings) rings_.push_back(node);
    Flush();
  }
  void Noted(int node, const std::string& text) override {
    if (notes_.size() < kMaxRings) notes_.emplace_back(node, text);
    Flush();
  }

 private:
  void Read() {
    auto self = this->shared_from_this();
    ws_.async_read(in_, [this, self](boost::system::error_code ec, std::size_t) {
      if (ec || closed_) return Close();
      std::string message = boost::beast::buffers_to_string(in_.data());
      in_.consume(in_.size());
      heardMs_ = ReadMonotonicMs();
      if (!SessionLive()) return Close();
      Take(message);
      Read();
    });
  }

  // A session that has logged out or expired keeps nothing open.
  bool SessionLive() { return server_.Routes().Session(session_, WallNowMs()).has_value(); }

  // Pings the page, and closes the socket once the page is silent or the session is over; wakes
  // only for those.
  void Tick() {
    if (closed_) return;
    int64_t now = ReadMonotonicMs();
    if (now - heardMs_ >= kPageSilenceMs) return Close();
    std::optional<StoredSession> session = server_.Routes().Session(session_, WallNowMs());
    if (!session) return Close();
    if (now >= nextPingMs_) {
      nextPingMs_ = now + kPagePingMs;
      Control("{\"ping\":1}");
    }
    int64_t wake = std::min({nextPingMs_, heardMs_ + kPageSilenceMs,
                             now + std::max<int64_t>(0, session->expiresMs - WallNowMs())});
    tick_.expires_after(std::chrono::milliseconds(std::max<int64_t>(1, wake - now)));
    auto self = this->shared_from_this();
    tick_.async_wait([this, self](boost::system::error_code ec) {
      if (!ec) Tick();
    });
  }

  void Control(std::string message) {
    if (control_.size() >= kMaxControlMessages) return;
    control_.push_back(std::move(message));
    Flush();
  }

  void Take(const std::string& message) {
    if (message.empty()) return;
    if (message[0] == 'o') {
      int node = -1;
      auto [end, ec] = std::from_chars(message.data() + 1, message.data() + message.size(), node);
      if (ec != std::errc() || end != message.data() + message.size()) return;
      node_ = node;
      keys_ = BrowserKeys();
      rows_ = (1u << kFrameRows) - 1;
      cursorDirty_ = true;
      Flush();
    } else if (message[0] == 'c') {
      node_ = -1;
    } else if (message == "p") {
      Control("{\"pong\":1}");
    } else if (message[0] == 'k' && role_ == WebRole::kViewer) {
      Control("{\"error\":\"read-only\"}");
    } else if (message[0] == 'k' && node_ >= 0) {
      std::string records = keys_.Translate(std::string_view(message).substr(1), ReadMonotonicMs());
      if (!records.empty()) server_.Bridge().SendKeys(node_, records);
    }
  }

  std::string Compose() {
    std::string out;
    auto add = [&](const std::string& part) { out += (out.empty() ? "{" : ",") + part; };
    int64_t now = ReadMonotonicMs();
    if (nodesDirty_) {
      std::string list = NodeListJson(server_.Bridge().Nodes(), now);
      // {"nodes":[...]} without its braces
      add(list.substr(1, list.size() - 2));
      nodesDirty_ = false;
    }
    if (!rings_.empty()) {
      std::string rings = "\"rings\":[";
      for (std::size_t i = 0; i < rings_.size(); ++i) {
        rings += (i > 0 ? "," : "") + std::to_string(rings_[i]);
      }
      add(rings + "]");
      rings_.clear();
    }
    if (!notes_.empty()) {
      std::string notes = "\"notes\":[";
      for (std::size_t i = 0; i < notes_.size(); ++i) {
        notes += std::string(i > 0 ? "," : "") + "{\"node\":" + std::to_string(notes_[i].first) +
                 ",\"text\":" + JsonString(notes_[i].second) + "}";
      }
      add(notes + "]");
      notes_.clear();
    }
    const ScreenFrameReader* screen = node_ >= 0 ? server_.Bridge().Screen(node_) : nullptr;
    if (screen != nullptr && (rows_ != 0 || cursorDirty_)) {
      std::string part = "\"screen\":{\"node\":" + std::to_string(node_) + ",\"rows\":[";
      bool first = true;
      for (int y = 1; y <= kFrameRows; ++y) {
        if ((rows_ & (1u << (y - 1))) == 0) continue;
        part += (first ? "" : ",") + RowJson(*screen, y);
        first = false;
      }
      part += "],\"cursor\":[" + std::to_string(screen->CursorX()) + "," +
              std::to_string(screen->CursorY()) + "," + (screen->CursorVisible() ? "1" : "0") +
              "]}";
      add(part);
    }
    rows_ = 0;
    cursorDirty_ = false;
    return out.empty() ? out : out + "}";
  }

  // One message at a time; what changes meanwhile is gathered into the next.
  void Flush() {
    if (writing_ || closed_) return;
    if (!control_.empty()) {
      out_ = std::move(control_.front());
      control_.pop_front();
    } else {
      out_ = Compose();
    }
    if (out_.empty()) return;
    writing_ = true;
    ws_.text(true);
    auto self = this->shared_from_this();
    ws_.async_write(boost::asio::buffer(out_),
                    [this, self](boost::system::error_code ec, std::size_t) {
                      writing_ = false;
                      if (ec) return Close();
                      Flush();
                    });
  }

  PageSocketHost& server_;
  boost::beast::websocket::stream<Stream> ws_;
  boost::asio::steady_timer tick_;
  std::string session_;
  WebRole role_;
  std::deque<std::string> control_;
  int64_t heardMs_ = 0;
  int64_t nextPingMs_ = 0;
  boost::beast::flat_buffer in_;
  std::string out_;
  BrowserKeys keys_;
  int node_ = -1;
  uint32_t rows_ = 0;
  bool cursorDirty_ = false;
  bool nodesDirty_ = false;
  std::vector<int> rings_;
  std::vector<std::pair<int, std::string>> notes_;
  bool writing_ = false;
  bool closed_ = false;
  bool joined_ = false;
};

}  // namespace platform::web
