// The web command over the platform's web console and runtime directory.
#include "doorkit/web_console/web_command.hpp"

#include "platform/share/runtime_directory.hpp"
#include "platform/system/error_report.hpp"
#include "platform/web/web_console.hpp"

namespace doorkit {

// Carries the parsed command line over to the platform's web console and hands back its exit code.
// Serving and printing a login both resolve runtimeDir through the same call, so the two commands
// must be given the same directory to meet. Usage errors go to standard error instead.
int RunWeb(const CommandLine& commandLine) {
  platform::web::WebConsoleSettings settings;
  settings.listen = commandLine.webListen;
  settings.tokenFile = commandLine.webTokenFile;
  settings.viewerTokenFile = commandLine.webViewerTokenFile;
  settings.maxConnections = commandLine.webMaxConnections;
  settings.trustedProxy = commandLine.webTrustedProxy;
  settings.certFile = commandLine.webCert;
  settings.keyFile = commandLine.webKey;
  settings.runtimeDirectory = platform::RuntimeDirectoryPath(commandLine.runtimeDir);
  settings.publicUrl = commandLine.webUrl;
  return platform::web::RunWebConsole(settings);
}

int RunWebLogin(const CommandLine& commandLine) {
  return platform::web::PrintWebLogin(platform::RuntimeDirectoryPath(commandLine.runtimeDir));
}

void ReportWebUsageError(const std::string& error) {
  // Both line ends are added here, so the error text should come without one.
  platform::ReportOnStandardError("parleybox: " + error + "\n" + kUsageHint + "\n");
}

}  // namespace doorkit
