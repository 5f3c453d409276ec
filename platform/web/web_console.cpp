// The web console's start: the checks before anything listens, the token, the address shown,
// and the run until a signal ends it.
#include "platform/web/web_console.hpp"

#include <signal.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include "platform/system/error_report.hpp"
#include "platform/system/standard_output.hpp"
#include "platform/web/listen_address.hpp"
#include "platform/web/node_bridge.hpp"
#include "platform/web/web_server.hpp"
#include "platform/web/web_token.hpp"

namespace platform::web {

namespace {

void Say(const std::string& text) {
  ReportOnStandardError("parleybox: --web: " + EscapeControlBytes(text) + "\n");
}

// The address a browser elsewhere uses: this machine's name when listening on every address.
std::string BaseUrl(const ListenAddress& address, int port, bool secure) {
  std::string host = address.host;
  if (host == "0.0.0.0" || host == "::") {
    char name[256] = {};
    host = gethostname(name, sizeof name - 1) == 0 && name[0] != '\0' ? name : "localhost";
  }
  return std::string(secure ? "https://" : "http://") + HostForUrl(host, port) + "/";
}

}  // namespace

int RunWebConsole(const WebConsoleSettings& settings) {
  std::string error;
  std::optional<ListenAddress> address = ParseListenAddress(settings.listen, &error);
  if (!address) {
    Say(error);
    return 2;
  }
  if (settings.certFile.empty() != settings.keyFile.empty()) {
    Say("--web-cert and --web-key go together");
    return 2;
  }
  if (settings.certFile.empty() && !IsLoopback(address->host)) {
    Say("refusing to serve " + address->host +
        " without TLS: give --web-cert and --web-key, or listen on 127.0.0.1 behind a reverse "
        "proxy that speaks HTTPS");
    return 2;
  }
  std::string tokenFile = settings.tokenFile.empty() ? DefaultTokenFile() : settings.tokenFile;
  std::optional<LoadedToken> token = LoadOrCreateToken(tokenFile, &error);
  if (!token) {
    Say(error);
    return 1;
  }

  if (settings.runtimeDirectory.empty()) {
    Say("no runtime directory to find the doors in: give --runtime-dir=DIR");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  boost::asio::io_context io;
  NodeBridge bridge(io, settings.runtimeDirectory);
  if (std::string why = bridge.Start(); !why.empty()) {
    Say(why);
    return 1;
  }
  WebServer server(io, bridge, {*address, settings.certFile, settings.keyFile, token->token});
  if (std::string why = server.Start(); !why.empty()) {
    Say(why);
    return 1;
  }
  std::string base = BaseUrl(*address, server.Port(), server.Secure());
  if (token->created) {
    // The one time the token is shown: the address logs a browser in by itself. The part after
    // '#' never leaves the browser, so it is in no server's log.
    WriteStandardOutput("A new login token is in " + EscapeControlBytes(tokenFile) +
                        ".\nLog in at " + base + "login#token=" + token->token + "\n");
  } else {
    // Where the token is, for a sysop who has lost the first start's address; never the token.
    WriteStandardOutput("The login token is in " + EscapeControlBytes(tokenFile) + ".\n");
  }
  WriteStandardOutput("ParleyBox web console on " + base + "\n");

  boost::asio::signal_set signals(io, SIGINT, SIGTERM, SIGHUP);
  signals.async_wait([&](const boost::system::error_code& ec, int) {
    if (ec) return;
    server.Stop();
    bridge.Stop();
  });
  io.run();
  return 0;
}

}  // namespace platform::web
