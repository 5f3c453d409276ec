// The web console's page, built into the program from platform/web/page/.
#pragma once

#include <string_view>

namespace platform::web {

struct WebAsset {
  std::string_view name;  // the file's name in page/
  std::string_view contentType;
  std::string_view body;
};

// The file of that name; nullptr when there is none.
const WebAsset* FindAsset(std::string_view name);

}  // namespace platform::web
