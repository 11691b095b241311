#pragma once
// The names of the time profiler's 32 profile classes, by bit index.

namespace TimeProfilerTables {

extern const char* const PROFILE_CLASS_NAMES[32];

}  // namespace TimeProfilerTables
