// The 26 paging tunes.
#include "tunes/tune_table.hpp"
