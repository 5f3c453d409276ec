// The room check's fixture: a room that includes a room of its library.
#pragma once

#include "west/west.hpp"
