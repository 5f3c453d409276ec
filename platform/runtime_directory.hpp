// The private directory where running doors offer their local consoles: one socket per node.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace platform {

// Where the directory is, in a place that no other user can create first:
// $XDG_RUNTIME_DIR/parleybox when that is an absolute path, else <runUserDir>/parleybox when the
// system gave the user one (/run/user/UID, passed empty when it does not exist), else
// <home>/.local/state/parleybox. Empty when there is none of these.
std::string RuntimeDirectoryPath(std::string_view xdgRuntimeDir, std::string_view runUserDir,
                                 std::string_view home);
// The directory named by --runtime-dir when given, else the same from the environment, the
// user's /run/user/UID and home (HOME, else the password database).
std::string RuntimeDirectoryPath(std::string_view chosen = {});

// Makes sure the directory is private to the user: a real directory (not a link), owned by uid,
// with no access for group or others. With create, a missing one is made with mode 0700, with
// any missing directories above it. Gives an empty text when it may be used, else one line
// saying why not.
std::string CheckPrivateDirectory(const std::string& path, uid_t uid, bool create);

// The socket of a node in the directory.
std::string NodeSocketPath(const std::string& directory, int node);

}  // namespace platform
