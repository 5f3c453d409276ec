// The header line that the door's own screens begin with: name, version and credit line.
#pragma once

namespace app {

// "ParleyBox " in magenta after the leading spaces, "v1.2 " in light magenta, then the credit
// line in blue and a line end.
void PrintDoorHeader(int leadingSpaces);

}  // namespace app
