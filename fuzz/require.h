// A broken invariant stops the fuzzer with a crash it records, like a sanitizer report.
#pragma once
#include <cstdlib>

inline void Require(bool condition) {
    if (!condition) std::abort();
}
