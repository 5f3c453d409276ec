// The web console's server: HTTP and WebSocket (Boost.Beast over Asio), over TLS (OpenSSL) when
// given a certificate, serving the routes and one WebSocket per open page, each fed from the
// node bridge.
#pragma once

#include <boost/asio/io_context.hpp>
#include <memory>
#include <set>
#include <string>

#include "platform/web/listen_address.hpp"
#include "platform/web/node_bridge.hpp"
#include "platform/web/web_routes.hpp"

namespace platform::web {

struct WebServerOptions {
  ListenAddress address;
  std::string certFile;  // both set: HTTPS
  std::string keyFile;
  std::string token;
};

class WebServer {
 public:
  // What a connection offers the server for its shutdown.
  class Connection {
   public:
    virtual ~Connection() = default;
    virtual void Close() = 0;
  };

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
  WebRoutes& Routes() { return routes_; }
  NodeBridge& Bridge() { return bridge_; }
  bool Join(Connection* connection);
  void Leave(Connection* connection);

 private:
  void Accept();

  NodeBridge& bridge_;
  WebServerOptions options_;
  WebRoutes routes_;
  struct Listener;
  std::unique_ptr<Listener> listener_;
  std::set<Connection*> connections_;
  bool stopped_ = false;
  int port_ = 0;
};

}  // namespace platform::web
