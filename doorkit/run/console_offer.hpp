// The local console offered to the sysop wherever they are, and pages that reach them: the
// attached consoles ring, and the sysop's notify program is started.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "doorkit/session/command_line.hpp"
#include "doorkit/session/door_session.hpp"
#include "platform/share/console_share_protocol.hpp"

namespace doorkit {

// What the program host provides for a real run; unset in tests and tools, which offer nothing.
struct ConsoleOfferHooks {
  // Offers the local console of the node; describe says what the node is doing.
  std::function<void(int node, std::function<platform::share::NodeDescription()> describe)> offer;
  // Every attached console rings.
  std::function<void()> ring;
  // Starts the notify program with these variables; false with the reason in *error.
  std::function<bool(const std::string& program,
                     const std::vector<std::pair<std::string, std::string>>& variables,
                     std::string* error)>
      startProgram;
};
ConsoleOfferHooks& StartupConsoleOffer();

// From start-up, once the drop file has given the node number: offers the console and keeps
// --notify for the pages to come.
void OfferLocalConsole(const CommandLine& commandLine);

// A page has started (the notice is on the local screen, the call's activity says so): the
// attached consoles ring and the notify program learns the node, the caller and the reason.
void AnnouncePage(const Text& reason);
// The page is over: answered, or the "Finished paging" prompt has had its key.
void PageEnded();

// What the node is doing, as attach listings and the web console learn it: the caller, the
// minutes on, paging (with the reason and the seconds since the page began) or chatting.
platform::share::NodeDescription DescribeNode();
// The web console's address of a node, from the --web-url base.
std::string WebConsoleNodeUrl(const std::string& base, int node);
// The variables the notify program gets for a page, converted to UTF-8.
std::vector<std::pair<std::string, std::string>> PageVariables(const Text& reason);

}  // namespace doorkit
