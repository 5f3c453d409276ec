// The server's connections: TLS when configured, HTTP requests through the routes, and the
// WebSocket that carries the node list, a node's screen and the sysop's keys.
#include "platform/web/web_server.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <charconv>
#include <chrono>
#include <optional>
#include <type_traits>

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

constexpr std::size_t kMaxConnections = 64;
constexpr std::size_t kMaxHeader = 8192;
constexpr auto kRequestTimeout = std::chrono::seconds(30);

using PlainStream = beast::tcp_stream;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

template <class Stream>
constexpr bool kTls = std::is_same_v<Stream, TlsStream>;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string Header(const http::request<http::string_body>& req, http::field field) {
  auto it = req.find(field);
  return it == req.end() ? std::string() : std::string(it->value());
}

template <class Stream>
class HttpSession : public std::enable_shared_from_this<HttpSession<Stream>>,
                    public WebServer::Connection {
 public:
  HttpSession(WebServer& server, Stream&& stream) : server_(server), stream_(std::move(stream)) {}
  ~HttpSession() override {
    if (joined_) server_.Leave(this);
  }

  void Run() {
    joined_ = server_.Join(this);
    if (!joined_) return;
    error_code ec;
    peer_ = beast::get_lowest_layer(stream_).socket().remote_endpoint(ec).address().to_string();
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

  void Close() override {
    if (closed_) return;
    closed_ = true;
    error_code ignored;
    beast::get_lowest_layer(stream_).socket().close(ignored);
  }

 private:
  void ReadRequest() {
    parser_.emplace();
    parser_->header_limit(kMaxHeader);
    parser_->body_limit(kMaxLoginBody);
    beast::get_lowest_layer(stream_).expires_after(kRequestTimeout);
    auto self = this->shared_from_this();
    http::async_read(stream_, buffer_, *parser_, [this, self](error_code ec, std::size_t) {
      if (ec || closed_) return Close();
      Answer(parser_->release());
    });
  }

  void Answer(http::request<http::string_body> req) {
    WebRequest request;
    request.method = std::string(req.method_string());
    request.target = std::string(req.target());
    request.host = Header(req, http::field::host);
    request.cookie = Header(req, http::field::cookie);
    request.origin = Header(req, http::field::origin);
    request.contentType = Header(req, http::field::content_type);
    request.body = req.body();
    request.upgrade = websocket::is_upgrade(req);
    request.peer = peer_;
    WebReply reply = server_.Routes().Handle(request, NowMs());
    if (reply.acceptUpgrade) {
      // The WebSocket takes the connection over.
      auto ws = std::make_shared<PageSocket<Stream>>(server_, std::move(stream_), request.cookie);
      closed_ = true;
      server_.Leave(this);
      joined_ = false;
      ws->Run(std::move(req));
      return;
    }
    auto res = std::make_shared<http::response<http::string_body>>(
        static_cast<http::status>(reply.status), req.version());
    res->set(http::field::server, "ParleyBox");
    if (!reply.contentType.empty()) res->set(http::field::content_type, reply.contentType);
    for (const auto& [name, value] : reply.headers) res->insert(name, value);
    if (server_.Secure()) {
      res->set(http::field::strict_transport_security, "max-age=31536000");
    }
    res->keep_alive(req.keep_alive());
    if (req.method() != http::verb::head) res->body() = std::move(reply.body);
    res->prepare_payload();
    auto self = this->shared_from_this();
    http::async_write(stream_, *res, [this, self, res](error_code ec, std::size_t) {
      if (ec || closed_) return Close();
      if (!res->keep_alive()) return Shutdown();
      ReadRequest();
    });
  }

  void Shutdown() {
    if constexpr (kTls<Stream>) {
      auto self = this->shared_from_this();
      stream_.async_shutdown([this, self](error_code) { Close(); });
    } else {
      error_code ignored;
      stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
      Close();
    }
  }

  WebServer& server_;
  Stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::string peer_;
  bool closed_ = false;
  bool joined_ = false;
};

}  // namespace

struct WebServer::Listener {
  explicit Listener(asio::io_context& io) : acceptor(io), tls(ssl::context::tls_server) {}
  tcp::acceptor acceptor;
  ssl::context tls;
  bool secure = false;
};

WebServer::WebServer(asio::io_context& io, NodeBridge& bridge, WebServerOptions options)
    : bridge_(bridge),
      options_(std::move(options)),
      routes_(options_.token, !options_.certFile.empty(),
              [&bridge](int64_t now) { return NodeListJson(bridge.Nodes(), now); }),
      listener_(std::make_unique<Listener>(io)) {}

WebServer::~WebServer() = default;

bool WebServer::Secure() const {
  return listener_->secure;
}

std::string WebServer::Start() {
  if (!options_.certFile.empty()) {
    error_code ec;
    ssl::context& tls = listener_->tls;
    tls.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                    ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 |
                    ssl::context::single_dh_use);
    tls.use_certificate_chain_file(options_.certFile, ec);
    if (ec) return options_.certFile + ": " + ec.message();
    tls.use_private_key_file(options_.keyFile, ssl::context::pem, ec);
    if (ec) return options_.keyFile + ": " + ec.message();
    listener_->secure = true;
  }
  error_code ec;
  tcp::endpoint endpoint(asio::ip::make_address(options_.address.host, ec),
                         static_cast<unsigned short>(options_.address.port));
  if (ec) return options_.address.host + ": " + ec.message();
  tcp::acceptor& acceptor = listener_->acceptor;
  std::string where = HostForUrl(options_.address.host, options_.address.port);
  if (acceptor.open(endpoint.protocol(), ec); ec) return where + ": " + ec.message();
  acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (acceptor.bind(endpoint, ec); ec) return where + ": " + ec.message();
  if (acceptor.listen(asio::socket_base::max_listen_connections, ec); ec) {
    return where + ": " + ec.message();
  }
  port_ = acceptor.local_endpoint(ec).port();
  Accept();
  return {};
}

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

bool WebServer::Join(Connection* connection) {
  if (stopped_ || connections_.size() >= kMaxConnections) return false;
  connections_.insert(connection);
  return true;
}

void WebServer::Leave(Connection* connection) {
  connections_.erase(connection);
}

void WebServer::Stop() {
  stopped_ = true;
  error_code ignored;
  listener_->acceptor.close(ignored);
  for (Connection* c : std::vector<Connection*>(connections_.begin(), connections_.end())) {
    c->Close();
  }
}

}  // namespace platform::web
