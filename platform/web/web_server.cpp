// The server's connections: TLS when configured, HTTP requests through the routes, and the
// WebSocket that carries the node list, a node's screen and the sysop's keys.
#include "platform/web/web_server.hpp"

#include <sys/stat.h>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <optional>
#include <type_traits>

#include "platform/system/clock.hpp"
#include "platform/web/forwarded_client.hpp"
#include "platform/web/page_socket.hpp"

namespace platform::web {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

// Accepts connections and answers HTTP on them, plain or over TLS, until a WebSocket takes one
// over. Each accepted socket becomes an HttpSession that only the handlers of its pending
// operations keep alive: Run asks for a slot, ReadRequest reads, Answer consults the routes, Write
// sends, and a kept-alive connection reads again. The server knows its connections by plain
// pointers, in table_ or refused_, and a session's destructor takes its own out through Leave.
// stopped_ and refused_ are used without a lock, so the handlers must run one at a time.
constexpr std::size_t kMaxHeader = 8192;
// A request (or a TLS handshake) takes no longer than this from its first byte to its last, and
// an idle kept-alive connection is closed after it.
constexpr auto kRequestTimeout = std::chrono::seconds(5);
constexpr std::size_t kMaxRefused = 64;
// Each cipher comes in an ECDSA and an RSA form, so a certificate with either kind of key finds a
// match. The order is the server's preference.
constexpr const char* kTls12Ciphers =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
    "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";

// A private key that any other user may read is no longer private. Its group may (Debian's
// ssl-cert group reads /etc/ssl/private); a link is followed, as certificate tools make them.
std::string CheckKeyFile(const std::string& path) {
  // An empty result means the key may be used. Mode 0640 passes, as 0640 & 0007 is 0; mode 0644
  // leaves 4 and is refused.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return path + ": " + strerror(errno);
  if ((st.st_mode & S_IRWXO) != 0) {
    return path +
           ": others may read the TLS key; make it private with chmod 600 (or 640 for its group)";
  }
  return {};
}

using PlainStream = beast::tcp_stream;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

template <class Stream>
constexpr bool kTls = std::is_same_v<Stream, TlsStream>;

// An absent header reads as an empty string, just like an empty one. Name is a template so that
// both Beast's field constants and plain strings can be looked up.
template <class Name>
std::string Header(const http::request<http::string_body>& req, Name name) {
  auto it = req.find(name);
  return it == req.end() ? std::string() : std::string(it->value());
}

template <class Stream>
class HttpSession : public std::enable_shared_from_this<HttpSession<Stream>>,
                    public WebServer::Connection {
 public:
  HttpSession(WebServer& server, Stream&& stream)
      : server_(server),
        stream_(std::move(stream)),
        delay_(beast::get_lowest_layer(stream_).socket().get_executor()) {}
  // Runs when the last handler lets go of the session. Without Leave the server would keep a
  // pointer to a dead object.
  ~HttpSession() override {
    if (joined_) server_.Leave(this);
  }

  // Must be called on an object already owned by a shared_ptr. Where it returns early no handler
  // holds the session, so it is destroyed and its socket closes with it.
  void Run() {
    error_code ec;
    peer_ = beast::get_lowest_layer(stream_).socket().remote_endpoint(ec).address().to_string();
    if (ec) return;
    joined_ = server_.JoinHttp(this, peer_);
    if (!joined_) {
      // No slot: told so in a short answer, unless so many are being told already.
      refused_ = server_.JoinRefused(this);
      // A refused session counts as joined too, so that the destructor's Leave also clears it from
      // refused_.
      joined_ = refused_;
      if (!refused_) return;
    }
    // Chosen at compile time, because a plain stream has no async_handshake to compile against.
    if constexpr (kTls<Stream>) {
      beast::get_lowest_layer(stream_).expires_after(kRequestTimeout);
      auto self = this->shared_from_this();
      stream_.async_handshake(ssl::stream_base::server, [this, self](error_code hec) {
        if (hec) return Close();
        ReadRequest();
      });
    } else {
      ReadRequest();
    }
  }

  // May be called repeatedly, by the server or by the session's own handlers. Cancelling the timer
  // and closing the socket make pending operations complete with an error; their handlers run
  // later, not inside this call, and release the session then.
  void Close() override {
    if (closed_) return;
    closed_ = true;
    delay_.cancel();
    error_code ignored;
    beast::get_lowest_layer(stream_).socket().close(ignored);
  }

 private:
  void ReadRequest() {
    // A parser serves one message only, so each request gets a new one. buffer_ stays, as it may
    // already hold the start of the next request.
    parser_.emplace();
    parser_->header_limit(kMaxHeader);
    // A body over the limit ends the read with an error, and the connection is closed without an
    // answer.
    parser_->body_limit(kMaxLoginBody);
    beast::get_lowest_layer(stream_).expires_after(kRequestTimeout);
    auto self = this->shared_from_this();
    server_.SetWaiting(this, true);
    http::async_read(stream_, buffer_, *parser_, [this, self](error_code ec, std::size_t) {
      if (ec || closed_) return Close();
      server_.SetWaiting(this, false);
      if (refused_) return Refuse(parser_->release());
      Answer(parser_->release());
    });
  }

  void Answer(http::request<http::string_body> req) {
    // peer_ may be the proxy's address, so the routes are given the address and scheme that come
    // out of this call.
    ForwardedClient client =
        ClientBehindProxy(peer_, kTls<Stream>, Header(req, "X-Forwarded-For"),
                          Header(req, "X-Forwarded-Proto"), server_.TrustedProxy());
    WebRequest request;
    request.method = std::string(req.method_string());
    request.target = std::string(req.target());
    request.host = Header(req, http::field::host);
    request.cookie = Header(req, http::field::cookie);
    request.origin = Header(req, http::field::origin);
    request.contentType = Header(req, http::field::content_type);
    request.body = req.body();
    request.fetchSite = Header(req, "Sec-Fetch-Site");
    request.upgrade = websocket::is_upgrade(req);
    request.peer = client.address;
    request.secure = client.https;
    WebReply reply = server_.Routes().Handle(request, WallNowMs());
    // Done before the answer is sent, so a session's WebSockets are told of its end even if this
    // write fails.
    if (!reply.endedSession.empty()) server_.EndSession(reply.endedSession);
    if (reply.acceptUpgrade) {
      // The WebSocket takes the connection over.
      auto ws = std::make_shared<PageSocket<Stream>>(server_, std::move(stream_), reply.session,
                                                     reply.role);
      // stream_ has been moved away, so a later Close must not touch it. With joined_ cleared, the
      // destructor does not give up the slot that Upgrade hands to the WebSocket.
      closed_ = true;
      joined_ = false;
      server_.Upgrade(this, ws.get());
      ws->Run(std::move(req));
      return;
    }
    // Shared because the message must outlive this call: the write's handler holds it until the
    // last byte is sent.
    auto res = std::make_shared<http::response<http::string_body>>(
        static_cast<http::status>(reply.status), req.version());
    res->set(http::field::server, "ParleyBox");
    if (!reply.contentType.empty()) res->set(http::field::content_type, reply.contentType);
    for (const auto& [name, value] : reply.headers) res->insert(name, value);
    // Follows this server's own TLS, not request.secure: a plain server behind an HTTPS proxy does
    // not add the header here.
    if (server_.Secure()) {
      res->set(http::field::strict_transport_security, "max-age=31536000");
    }
    res->keep_alive(req.keep_alive());
    if (req.method() != http::verb::head) res->body() = std::move(reply.body);
    // Sets the length header from the body, so it has to come after the body is in place.
    res->prepare_payload();
    if (reply.delayMs > 0) {
      // A slowed answer holds nothing another connection needs more: it may give way.
      server_.SetWaiting(this, true);
      delay_.expires_after(std::chrono::milliseconds(reply.delayMs));
      auto self = this->shared_from_this();
      delay_.async_wait([this, self, res](error_code ec) {
        // closed_ is tested as well as ec: if the wait had already completed when Close was
        // called, cancelling comes too late to give an error.
        if (ec || closed_) return Close();
        server_.SetWaiting(this, false);
        Write(res);
      });
      return;
    }
    Write(res);
  }

  void Write(const std::shared_ptr<http::response<http::string_body>>& res) {
    // A new time limit for the answer, as the one set for the read may have run out during a
    // delayed reply.
    beast::get_lowest_layer(stream_).expires_after(kRequestTimeout);
    auto self = this->shared_from_this();
    http::async_write(stream_, *res, [this, self, res](error_code ec, std::size_t) {
      if (ec || closed_) return Close();
      if (!res->keep_alive()) return Shutdown();
      ReadRequest();
    });
  }

  // Called once the request has been read: closing a socket with unread input can reset the
  // connection and lose the answer. The time limit set in ReadRequest still covers this write.
  void Refuse(const http::request<http::string_body>& req) {
    auto res = std::make_shared<http::response<http::string_body>>(
        http::status::service_unavailable, req.version());
    res->set(http::field::server, "ParleyBox");
    res->set(http::field::content_type, "text/plain; charset=utf-8");
    res->set(http::field::retry_after, "5");
    res->keep_alive(false);
    res->body() = "The web console is busy: try again in a moment.\n";
    res->prepare_payload();
    auto self = this->shared_from_this();
    http::async_write(stream_, *res, [this, self, res](error_code ec, std::size_t) {
      if (ec || closed_) return Close();
      Shutdown();
    });
  }

  void Shutdown() {
    if constexpr (kTls<Stream>) {
      auto self = this->shared_from_this();
      // The peer's reply to the TLS close is awaited within the time limit set last. Its result
      // does not matter, since the socket is closed either way.
      stream_.async_shutdown([this, self](error_code) { Close(); });
    } else {
      error_code ignored;
      stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
      Close();
    }
  }

  // Must outlive every session, whose destructor calls Leave on it.
  WebServer& server_;
  Stream stream_;
  // Declared after stream_, because the constructor takes the timer's executor from the stream's
  // socket.
  asio::steady_timer delay_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::string peer_;
  bool closed_ = false;
  // True while the server holds this session's pointer, in the table or among the refused.
  bool joined_ = false;
  bool refused_ = false;
};

}  // namespace

// Defined here so that the header needs neither the TLS nor the acceptor types.
struct WebServer::Listener {
  explicit Listener(asio::io_context& io) : acceptor(io), tls(ssl::context::tls_server) {}
  tcp::acceptor acceptor;
  ssl::context tls;
  bool secure = false;
};

// Members are initialised in the order the header declares them. options_ has to come before
// routes_, table_ and trustedProxy_, which read the member and not the moved-from parameter.
WebServer::WebServer(asio::io_context& io, NodeBridge& bridge, WebServerOptions options)
    : bridge_(bridge),
      options_(std::move(options)),
      routes_(
          [this] {
            WebAccess access = options_.access;
            access.secure = !options_.certFile.empty();
            return access;
          }(),
          // The node list's times are the bridge's own (steady) ones.
          [&bridge](int64_t) { return NodeListJson(bridge.Nodes(), ReadMonotonicMs()); },
          WallNowMs()),
      listener_(std::make_unique<Listener>(io)),
      table_(options_.maxConnections),
      trustedProxy_(CanonicalAddress(options_.trustedProxy)) {}

// Defaulted here, where Listener is complete, as the unique_ptr needs that to delete it.
WebServer::~WebServer() = default;

bool WebServer::Secure() const {
  return listener_->secure;
}

// Returns an empty string on success. The TLS context is fully set up before the first Accept,
// because each connection's TLS state is created from it.
std::string WebServer::Start() {
  if (!options_.certFile.empty()) {
    error_code ec;
    ssl::context& tls = listener_->tls;
    tls.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                    ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 |
                    ssl::context::single_dh_use);
    // TLS 1.2 with forward secrecy and AEAD only (no static RSA, no CBC), the server's order
    // first; TLS 1.3's own suites are all of that kind.
    SSL_CTX_set_options(tls.native_handle(), SSL_OP_CIPHER_SERVER_PREFERENCE);
    if (SSL_CTX_set_cipher_list(tls.native_handle(), kTls12Ciphers) != 1) {
      return "TLS: the cipher list is refused by this OpenSSL";
    }
    tls.use_certificate_chain_file(options_.certFile, ec);
    if (ec) return options_.certFile + ": " + ec.message();
    if (std::string why = CheckKeyFile(options_.keyFile); !why.empty()) return why;
    // Loaded after the certificate, so that OpenSSL can check the key against it and refuse a
    // wrong one of the same kind here, not at a handshake.
    tls.use_private_key_file(options_.keyFile, ssl::context::pem, ec);
    if (ec) return options_.keyFile + ": " + ec.message();
    listener_->secure = true;
  }
  error_code ec;
  // Takes a numeric address only; a host name is not looked up and ends in the error below.
  tcp::endpoint endpoint(asio::ip::make_address(options_.address.host, ec),
                         static_cast<unsigned short>(options_.address.port));
  if (ec) return options_.address.host + ": " + ec.message();
  tcp::acceptor& acceptor = listener_->acceptor;
  std::string where = HostForUrl(options_.address.host, options_.address.port);
  if (acceptor.open(endpoint.protocol(), ec); ec) return where + ": " + ec.message();
  // Has to precede bind to have effect: it lets a restarted server bind while old connections
  // still linger. A failure here is not fatal.
  acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (acceptor.bind(endpoint, ec); ec) return where + ": " + ec.message();
  if (acceptor.listen(asio::socket_base::max_listen_connections, ec); ec) {
    return where + ": " + ec.message();
  }
  // Asked of the socket, because with a configured port of 0 the system picks one.
  port_ = acceptor.local_endpoint(ec).port();
  Accept();
  return {};
}

// Keeps one accept pending by calling itself from the handler. The handler holds a plain this, so
// the server must outlive it.
void WebServer::Accept() {
  listener_->acceptor.async_accept([this](error_code ec, tcp::socket socket) {
    if (stopped_) return;
    if (!ec) {
      if (listener_->secure) {
        std::make_shared<HttpSession<TlsStream>>(
            *this, TlsStream(beast::tcp_stream(std::move(socket)), listener_->tls))
            ->Run();
      } else {
        std::make_shared<HttpSession<PlainStream>>(*this, PlainStream(std::move(socket)))->Run();
      }
    }
    Accept();
  });
}

bool WebServer::JoinHttp(Connection* connection, const std::string& peer) {
  if (stopped_) return false;
  std::string address = CanonicalAddress(peer);
  // Behind the trusted proxy every browser shares its address: no cap of one address for it.
  bool proxy = !trustedProxy_.empty() && address == trustedProxy_;
  ConnectionTable::Admission admission = table_.AdmitHttp(connection, address, proxy);
  // An evicted HttpSession is only closed here; it calls Leave later, when its handlers have let
  // go of it.
  if (admission.evicted != nullptr) admission.evicted->Close();
  return admission.admitted;
}

bool WebServer::JoinRefused(Connection* connection) {
  // With 64 refused sessions waiting for their answer, the 65th gets false and is dropped without
  // one.
  if (stopped_ || refused_.size() >= kMaxRefused) return false;
  refused_.insert(connection);
  return true;
}

void WebServer::EndSession(const std::string& id) {
  for (Connection* c : table_.All()) c->SessionEnded(id);
}

// Tries both places, as the caller does not say which one held it; erasing an absent pointer from
// the set does nothing.
void WebServer::Leave(Connection* connection) {
  table_.Remove(connection);
  refused_.erase(connection);
}

void WebServer::Stop() {
  // Set first, so that no connection joins and no further accept starts from here on.
  stopped_ = true;
  error_code ignored;
  listener_->acceptor.close(ignored);
  // The pointers are gathered in a separate list, so a Leave during the loop cannot disturb the
  // iteration over refused_.
  std::vector<Connection*> all = table_.All();
  all.insert(all.end(), refused_.begin(), refused_.end());
  for (Connection* c : all) c->Close();
}

}  // namespace platform::web
