// parleybox --web: the web console as a long-running program, from its settings to its end.
#pragma once

#include <string>

namespace platform::web {

struct WebConsoleSettings {
  std::string listen;           // [ADDR:]PORT
  std::string tokenFile;        // empty for the default
  std::string viewerTokenFile;  // empty: no viewer logins
  std::string certFile;
  std::string keyFile;
  std::string runtimeDirectory;
  std::string maxConnections;  // empty for the default
  std::string trustedProxy;    // empty: none
  std::string sessionFile;     // empty for the default
  std::string publicUrl;       // --web-url: the console's address as phones reach it
};

// Serves until SIGINT, SIGTERM or SIGHUP. The exit code: 0, 1 when it could not start, 2 for
// settings that are wrong.
int RunWebConsole(const WebConsoleSettings& settings);

// parleybox --web-login: asks the console running in the runtime directory for a one-time login
// address and prints it (as a QR code too, on a terminal). 0, or 1 when no console answers.
int PrintWebLogin(const std::string& runtimeDirectory);

}  // namespace platform::web
