#pragma once
// What the test-only library nr5g_probe reports of the NR5G descriptors it
// carries.

#include <cstddef>

#include "IDRecords.h"
#include "kora_export.h"

struct NR5GProbe {
    const ParameterIDRecord* dataEvm;
    const ParameterIDRecord* oldBand;
    const ParameterIDRecord* searchItem;  // the array of ten
    const char* inputsBaseKey;
    std::size_t records;
};

using NR5GProbeFunction = const NR5GProbe* (*)();
