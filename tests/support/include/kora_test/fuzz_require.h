#pragma once
// The check of a fuzz target: a condition that does not hold stops the run
// at once, where the fuzzer records the input (a test framework's assertion
// would carry on or need a main of its own).

namespace kora_test {

inline void Require(bool condition) {
    if (!condition)
        __builtin_trap();
}

}  // namespace kora_test
