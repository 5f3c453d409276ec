// Case-blind look-up of DOS-style names on a Linux file system.
#include "doorkit/session/file_lookup.hpp"

#include "platform/system/file_access.hpp"

namespace doorkit {

namespace {

std::string Joined(const std::string& base, const std::string& part) {
  if (base.empty()) return part;
  if (base.back() == '/') return base + part;
  return base + "/" + part;
}

// The entry of the directory that is the part, written in any case.
std::string MatchPart(const std::string& base, const std::string& part) {
  std::string candidate = Joined(base, part);
  if (part == "." || part == ".." || platform::PathExists(candidate)) return candidate;
  Text wanted = UpperCase(part);
  for (const std::string& name : platform::ListDirectory(base)) {
    if (UpperCase(name) == wanted) return Joined(base, name);
  }
  return candidate;
}

}  // namespace

std::string LocalPath(const Text& dosName) {
  std::string name = dosName;
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  bool hasDrive = name.size() >= 2 && name[1] == ':' &&
                  ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  if (hasDrive) name.erase(0, 2);
  std::string path = !name.empty() && name[0] == '/' ? "/" : "";
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    if (end > start) path = MatchPart(path, name.substr(start, end - start));
    start = end + 1;
  }
  return path.empty() ? "." : path;
}

bool FileExists(const Text& name) {
  return !name.empty() && platform::CanOpenForReadWrite(LocalPath(name));
}

void TrimBlanks(Text& text) {
  std::size_t end = text.find_last_not_of(' ');
  if (end == Text::npos) {
    text.clear();
    return;
  }
  text.erase(end + 1);
  text.erase(0, text.find_first_not_of(' '));
}

}  // namespace doorkit
