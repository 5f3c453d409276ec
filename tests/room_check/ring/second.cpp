// The room check's fixture: a source that includes the header that includes its own.
#include "ring/second.hpp"

#include "ring/first.hpp"
