// The 26 paging tunes.
#pragma once

namespace tunes {}
