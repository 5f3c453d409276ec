// The local console offered to the sysop wherever they are, and pages that reach them: the
// attached consoles ring, and the sysop's notify program is started.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "doorkit/session/command_line.hpp"
#include "doorkit/session/door_session.hpp"

namespace doorkit {

// What the program host provides for a real run; unset in tests and tools, which offer nothing.
struct ConsoleOfferHooks {
  // Offers the local console of the node; describe gives the line an attach listing shows.
  std::function<void(int node, std::function<std::string()> describe)> offer;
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

// The node's line for an attach listing: caller TAB minutes on TAB "paging" or "idle", UTF-8;
// while paging, then TAB the reason TAB the seconds since the page began.
std::string DescribeNode();
// The web console's address of a node, from the --web-url base.
std::string WebConsoleNodeUrl(const std::string& base, int node);
// The variables the notify program gets for a page, converted to UTF-8.
std::vector<std::pair<std::string, std::string>> PageVariables(const Text& reason);

}  // namespace doorkit
