// The web console's server: HTTP and WebSocket (Boost.Beast over Asio), over TLS (OpenSSL) when
// given a certificate, serving the routes and one WebSocket per open page, each fed from the
// node bridge.
#pragma once

#include <boost/asio/io_context.hpp>
#include <memory>
#include <set>
#include <string>

#include "platform/web/connection_table.hpp"
#include "platform/web/listen_address.hpp"
#include "platform/web/node_bridge.hpp"
#include "platform/web/page_socket_host.hpp"
#include "platform/web/web_routes.hpp"

namespace platform::web {

struct WebServerOptions {
  ListenAddress address;
  std::string certFile;  // both set: HTTPS
  std::string keyFile;
  WebAccess access;  // its secure is set from the certificate
  std::size_t maxConnections = kDefaultMaxConnections;
  std::string trustedProxy;  // empty: none
};

class WebServer final : public PageSocketHost {
 public:
  using Connection = ServerConnection;

  WebServer(boost::asio::io_context& io, NodeBridge& bridge, WebServerOptions options);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Loads the certificate (when given), binds and listens; the reason when it cannot.
  std::string Start();
  int Port() const { return port_; }
  bool Secure() const;
  // Stops listening and closes every connection; the io_context's run then ends.
  void Stop();

  // For the connections.
  WebRoutes& Routes() override { return routes_; }
  NodeBridge& Bridge() override { return bridge_; }
  // A new connection from peer takes a slot (another may give way); false when there is none.
  bool JoinHttp(Connection* connection, const std::string& peer);
  // The WebSocket takes over the HTTP connection's slot.
  void Upgrade(Connection* http, Connection* webSocket) { table_.Upgrade(http, webSocket); }
  void SetWaiting(Connection* connection, bool waiting) { table_.SetWaiting(connection, waiting); }
  void Leave(Connection* connection) override;
  // Closes the WebSockets of a session that logged out.
  void EndSession(const std::string& id);
  const std::string& TrustedProxy() const { return options_.trustedProxy; }
  // A connection that found no slot is answered 503; only this many at once, the rest closed.
  bool JoinRefused(Connection* connection);

 private:
  void Accept();

  NodeBridge& bridge_;
  WebServerOptions options_;
  WebRoutes routes_;
  struct Listener;
  std::unique_ptr<Listener> listener_;
  ConnectionTable table_;
  std::string trustedProxy_;  // canonical
  std::set<Connection*> refused_;
  bool stopped_ = false;
  int port_ = 0;
};

}  // namespace platform::web
