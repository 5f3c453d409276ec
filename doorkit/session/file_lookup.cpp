// Case-blind look-up of DOS-style names on a Linux file system.
#include "doorkit/session/file_lookup.hpp"

#include <vector>

#include "platform/system/file_access.hpp"

namespace doorkit {

namespace {

std::string Joined(const std::string& base, const std::string& part) {
  if (base.empty()) return part;
  if (base.back() == '/') return base + part;
  return base + "/" + part;
}

// The entry of the directory that is the part, written in any case: as written (unless the caller
// has just found that missing), then in capitals (how DOS names are usually stored; unless the
// caller has just found that missing too), and only then the directory is listed.
std::string MatchPart(const std::string& base, const std::string& part, bool writtenMissing,
                      bool upperMissing) {
  std::string candidate = Joined(base, part);
  if (part == "." || part == "..") return candidate;
  if (!writtenMissing && platform::PathExists(candidate)) return candidate;
  Text wanted = UpperCase(part);
  if (wanted != part && !upperMissing) {
    std::string upper = Joined(base, wanted);
    if (platform::PathExists(upper)) return upper;
  }
  for (const std::string& name : platform::ListDirectory(base)) {
    if (UpperCase(name) == wanted) return Joined(base, name);
  }
  return candidate;
}

// The parts of the name from the first to the last, in Linux form.
std::vector<std::string> PartsOf(const std::string& name) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    if (end > start) parts.push_back(name.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The path of the first `count` parts: the whole as written when it exists (one look), else the
// parent's path with the last part matched.
std::string MatchParts(const std::string& root, const std::vector<std::string>& parts,
                       std::size_t count) {
  if (count == 0) return root;
  std::string writtenParent = root;
  for (std::size_t i = 0; i + 1 < count; ++i) writtenParent = Joined(writtenParent, parts[i]);
  const std::string& part = parts[count - 1];
  std::string written = Joined(writtenParent, part);
  if (platform::PathExists(written)) return written;
  // The usual miss: the directory as written holds the name in capitals. Found there, the
  // directory needs no look of its own.
  const Text upper = UpperCase(part);
  const bool hasUpper = upper != part && part != "." && part != "..";
  if (hasUpper) {
    std::string capitals = Joined(writtenParent, upper);
    if (platform::PathExists(capitals)) return capitals;
  }
  const std::string parent = MatchParts(root, parts, count - 1);
  const bool sameParent = parent == writtenParent;
  return MatchPart(parent, part, sameParent, sameParent && hasUpper);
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
  const std::string root = !name.empty() && name[0] == '/' ? "/" : "";
  const std::vector<std::string> parts = PartsOf(name);
  std::string path = MatchParts(root, parts, parts.size());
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
