// The web console's login token: a secret in a file of the sysop's, made on the first start.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::web {

// $XDG_CONFIG_HOME/parleybox/web-token when that is an absolute path, else
// HOME/.config/parleybox/web-token.
std::string DefaultTokenFile(std::string_view xdgConfigHome, std::string_view home);
std::string DefaultTokenFile();

// Makes the missing directories of a file's path, each private to the user (mode 0700).
bool MakePrivateParents(const std::string& path, std::string* error);

// 128 random bits as 32 hexadecimal digits.
std::string NewToken();

struct LoadedToken {
  std::string token;
  bool created = false;  // the file was made just now, so the login address is to be shown
};

// Reads the token from its file, or makes the file (mode 0600, its missing directories 0700)
// with a new token when there is none. A file that is not a plain file of this user's, that
// others may read, or that holds a token shorter than 16 characters is refused: nothing, with
// the reason in *error.
std::optional<LoadedToken> LoadOrCreateToken(const std::string& path, std::string* error);

// Whether the given token is the expected one, in a time that depends on neither.
bool TokenMatches(std::string_view expected, std::string_view given);

}  // namespace platform::web
