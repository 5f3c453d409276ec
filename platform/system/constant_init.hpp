// Globals made at compile time where the compiler can: GCC constant-initialises libstdc++'s
// strings, clang 14 (the fuzzing and clang-tidy builds) cannot and makes them at start instead.
#pragma once

#if defined(__clang__)
#define PARLEYBOX_CONSTINIT
#else
#define PARLEYBOX_CONSTINIT constinit
#endif
