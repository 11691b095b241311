#pragma once
// What the test-only library algorithm_ids_probe reports of the formatters,
// test cases and descriptors it carries.

#include <cstddef>

#include "IDRecords.h"
#include "kora_export.h"

struct AlgorithmIdsProbe {
    const ParameterIDRecord* scs;             // NR5G_SCS
    const ParameterIDRecord* sccBands;        // Not_An_SCC[8]
    const ParameterIDRecord* converterRates;  // Pcc_Adc_Rate_Nr[24]
    const TestIDRecord* txAclr;               // TestCases::NR5G_TxACLR
    ValueFormatter modulation;                // ModulationTypeToName
    std::size_t records;                      // descriptors in the catalogue
    std::size_t testCases;
};

using AlgorithmIdsProbeFunction = const AlgorithmIdsProbe* (*)();
