// The sysop's side of an attached console: the running nodes listed, or one node's local screen
// shown on this terminal with this terminal's keys sent to it as local keys.
#pragma once

#include <string>

namespace platform {

// Prints the running nodes of this user (caller, time on, paging or not) on standard output.
// The exit code: 0, or 1 when the runtime directory cannot be trusted.
int ListAttachableNodes(const std::string& directory);

// Shows the node's local screen on the controlling terminal until the detach key, a hang-up of
// this terminal, or the end of the door. The exit code: 0, or 1 when it could not attach.
int AttachToNode(const std::string& directory, int node);

// The line shown with an attached screen: which node, and the key that detaches.
std::string AttachHint(int node);

}  // namespace platform
