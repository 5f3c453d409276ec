// The web console's start: the checks before anything listens, the token, the address shown,
// and the run until a signal ends it.
#include "platform/web/web_console.hpp"

#include <signal.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <charconv>
#include <functional>
#include <optional>
#include <utility>

#include "platform/system/error_report.hpp"
#include "platform/system/standard_output.hpp"
#include "platform/web/forwarded_client.hpp"
#include "platform/web/listen_address.hpp"
#include "platform/web/login_socket.hpp"
#include "platform/web/node_bridge.hpp"
#include "platform/web/qr_text.hpp"
#include "platform/web/session_file.hpp"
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

// The login address, and on a terminal the same as a QR code for the phone's camera.
void ShowLoginAddress(const std::string& address) {
  std::string qr = isatty(STDOUT_FILENO) ? QrTerminalText(address) : "";
  WriteStandardOutput(qr + "Log in at " + address + "\n");
}

// What the settings say, once checked.
struct CheckedSettings {
  ListenAddress address;
  std::size_t maxConnections = kDefaultMaxConnections;
};

// The number of connections allowed, or nothing when the text is not one in range.
std::optional<std::size_t> ParseMaxConnections(const std::string& text) {
  if (text.empty()) return kDefaultMaxConnections;
  unsigned long n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || n < kMinMaxConnections ||
      n > kMaxMaxConnections) {
    return std::nullopt;
  }
  return n;
}

// The settings that need no file or socket, each told when it is wrong.
std::optional<CheckedSettings> CheckSettings(const WebConsoleSettings& settings) {
  std::string error;
  std::optional<ListenAddress> address = ParseListenAddress(settings.listen, &error);
  if (!address) {
    Say(error);
    return std::nullopt;
  }
  if (settings.certFile.empty() != settings.keyFile.empty()) {
    Say("--web-cert and --web-key go together");
    return std::nullopt;
  }
  if (settings.certFile.empty() && !IsLoopback(address->host)) {
    Say("refusing to serve " + address->host +
        " without TLS: give --web-cert and --web-key, or listen on 127.0.0.1 behind a reverse "
        "proxy that speaks HTTPS");
    return std::nullopt;
  }
  std::optional<std::size_t> maxConnections = ParseMaxConnections(settings.maxConnections);
  if (!maxConnections) {
    Say("--web-max-connections is a number from " + std::to_string(kMinMaxConnections) + " to " +
        std::to_string(kMaxMaxConnections));
    return std::nullopt;
  }
  if (!settings.trustedProxy.empty() && CanonicalAddress(settings.trustedProxy).empty()) {
    Say("--web-trusted-proxy is the proxy's IP address, not '" + settings.trustedProxy + "'");
    return std::nullopt;
  }
  return CheckedSettings{*address, *maxConnections};
}

// The sysop's login token and the viewer's, read or made.
struct Tokens {
  std::string file;  // the sysop's
  LoadedToken sysop;
  std::optional<LoadedToken> viewer;
};

// 0, or the exit code with the reason told.
int LoadTokens(const WebConsoleSettings& settings, Tokens* tokens) {
  std::string error;
  tokens->file = settings.tokenFile.empty() ? DefaultTokenFile() : settings.tokenFile;
  std::optional<LoadedToken> token = LoadOrCreateToken(tokens->file, &error);
  if (!token) {
    Say(error);
    return 1;
  }
  tokens->sysop = std::move(*token);
  if (settings.viewerTokenFile.empty()) return 0;
  tokens->viewer = LoadOrCreateToken(settings.viewerTokenFile, &error);
  if (!tokens->viewer) {
    Say(error);
    return 1;
  }
  if (tokens->viewer->token == tokens->sysop.token) {
    Say(settings.viewerTokenFile +
        ": the viewer's token is the sysop's; give it a token of its own");
    return 2;
  }
  if (tokens->viewer->created) {
    WriteStandardOutput("A new viewer's login token is in " +
                        EscapeControlBytes(settings.viewerTokenFile) + ".\n");
  }
  return 0;
}

// Where the token is, and the login address where it may be shown.
void AnnounceLogin(const Tokens& tokens, const std::function<std::string()>& loginAddress) {
  if (tokens.sysop.created) {
    WriteStandardOutput("A new login token is in " + EscapeControlBytes(tokens.file) + ".\n");
  } else {
    // Where the token is, for a sysop who has lost the first start's address; never the token.
    WriteStandardOutput("The login token is in " + EscapeControlBytes(tokens.file) + ".\n");
  }
  // Shown to a sysop at a terminal or on the first start; a service's log gets no live code.
  if (tokens.sysop.created || isatty(STDOUT_FILENO)) {
    ShowLoginAddress(loginAddress());
  } else {
    WriteStandardOutput("For a login address: parleybox --web-login\n");
  }
}

// Serves until a signal; the exit code.
int Serve(const WebConsoleSettings& settings, const CheckedSettings& checked,
          const Tokens& tokens) {
  signal(SIGPIPE, SIG_IGN);
  boost::asio::io_context io;
  // Taken from here on, so that a stop sent as soon as the address is printed (a service manager,
  // a script) is held until the run serves it, never the default death by the signal.
  boost::asio::signal_set signals(io, SIGINT, SIGTERM, SIGHUP);
  NodeBridge bridge(io, settings.runtimeDirectory);
  if (std::string why = bridge.Start(); !why.empty()) {
    Say(why);
    return 1;
  }
  WebServerOptions options;
  options.address = checked.address;
  options.certFile = settings.certFile;
  options.keyFile = settings.keyFile;
  options.access.token = tokens.sysop.token;
  options.access.viewerToken = tokens.viewer ? tokens.viewer->token : "";
  options.access.sessionFile =
      settings.sessionFile.empty() ? DefaultSessionFile() : settings.sessionFile;
  options.access.report = Say;
  options.maxConnections = checked.maxConnections;
  options.trustedProxy = settings.trustedProxy;
  WebServer server(io, bridge, std::move(options));
  if (std::string why = server.Start(); !why.empty()) {
    Say(why);
    return 1;
  }
  std::string local = BaseUrl(checked.address, server.Port(), server.Secure());
  // Behind a proxy the phone reaches the console at another address.
  std::string base = settings.publicUrl.empty()
                         ? local
                         : settings.publicUrl + (settings.publicUrl.ends_with('/') ? "" : "/");
  // A login address holds a code that logs one browser in, once, within ten minutes, so the
  // browser's history keeps nothing that opens the console.
  auto loginAddress = [&] {
    return base + "login#code=" + server.Routes().IssueLoginCode(WallNowMs());
  };
  LoginSocket loginSocket(io, settings.runtimeDirectory, loginAddress);
  if (std::string why = loginSocket.Start(); !why.empty()) Say(why);
  // A runtime directory made again has lost the socket with it.
  bridge.OnDirectoryBack([&] {
    if (std::string why = loginSocket.Start(); !why.empty()) Say(why);
  });
  AnnounceLogin(tokens, loginAddress);
  WriteStandardOutput("ParleyBox web console on " + local + "\n");

  signals.async_wait([&](const boost::system::error_code& ec, int) {
    if (ec) return;
    server.Stop();
    bridge.Stop();
    loginSocket.Stop();
  });
  io.run();
  return 0;
}

}  // namespace

int PrintWebLogin(const std::string& runtimeDirectory) {
  std::string error;
  std::string address = AskForLoginAddress(runtimeDirectory, &error);
  for (char c : address) {
    if (c <= ' ' || c > '~') {
      address.clear();
      error = "the web console's answer is not an address";
    }
  }
  if (address.empty()) {
    Say(error);
    return 1;
  }
  ShowLoginAddress(address);
  return 0;
}

int RunWebConsole(const WebConsoleSettings& settings) {
  std::optional<CheckedSettings> checked = CheckSettings(settings);
  if (!checked) return 2;
  Tokens tokens;
  if (int code = LoadTokens(settings, &tokens); code != 0) return code;
  if (settings.runtimeDirectory.empty()) {
    Say("no runtime directory to find the doors in: give --runtime-dir=DIR");
    return 2;
  }
  return Serve(settings, *checked, tokens);
}

}  // namespace platform::web
