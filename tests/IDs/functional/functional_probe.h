#pragma once
// What the test-only libraries functional_probe_full and
// functional_probe_algorithm report of the identifiers they carry.

#include <cstddef>

#include "IDRecords.h"
#include "kora_export.h"

struct FunctionalProbe {
    const ParameterIDRecord* band;
    const ParameterIDRecord* callbackEvent;
    const ParameterIDRecord* segmentDuration;
    const char* gpibTimeoutKey;
    std::size_t records;
    std::size_t testCases;
};

using FunctionalProbeFunction = const FunctionalProbe* (*)();
