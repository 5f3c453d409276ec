// The private directory where running doors offer their local consoles: one socket per node.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace platform {

// $XDG_RUNTIME_DIR/parleybox when that is set to an absolute path, else /tmp/parleybox-<uid>.
std::string RuntimeDirectoryPath(std::string_view xdgRuntimeDir, uid_t uid);
// The same, from the environment and the real user id.
std::string RuntimeDirectoryPath();

// Makes sure the directory is private to the user: a real directory (not a link), owned by uid,
// with no access for group or others. With create, a missing one is made with mode 0700. Gives
// an empty text when it may be used, else one line saying why not.
std::string CheckPrivateDirectory(const std::string& path, uid_t uid, bool create);

// The socket of a node in the directory.
std::string NodeSocketPath(const std::string& directory, int node);

}  // namespace platform
