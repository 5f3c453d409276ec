// The attach command over the platform's attach client and runtime directory.
#include "doorkit/run/attach_command.hpp"

#include "platform/share/attach_client.hpp"
#include "platform/share/runtime_directory.hpp"

namespace doorkit {

int RunAttach(std::optional<int> node, const std::string& runtimeDir) {
  const std::string directory = platform::RuntimeDirectoryPath(runtimeDir);
  if (!node) return platform::ListAttachableNodes(directory);
  return platform::AttachToNode(directory, *node);
}

}  // namespace doorkit
