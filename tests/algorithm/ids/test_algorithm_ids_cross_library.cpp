// A library that carries the algorithm identifiers builds them when it loads,
// keeps them hidden, and builds them again when it is loaded again.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "algorithm_ids_probe.h"
#include "kora_test/scoped_library.h"

namespace {

// The probe's view of the identifiers, or null when the library has none.
const AlgorithmIdsProbe* ProbeOf(const kora_test::ScopedLibrary& lib) {
    auto fn = lib.Symbol<AlgorithmIdsProbeFunction>("kora_test_algorithm_ids_probe");
    return fn != nullptr ? fn() : nullptr;
}

TEST(AlgorithmIdsCrossLibrary, IdentifiersAreBuiltAtLoadAndStayHidden) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const kora_test::ScopedLibrary lib(KORA_ALGORITHM_IDS_PROBE);
        ASSERT_TRUE(lib.loaded()) << lib.error();
        const AlgorithmIdsProbe* p = ProbeOf(lib);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->records, 314u);
        EXPECT_EQ(p->testCases, 75u);
        EXPECT_EQ(p->scs->displayName, "SCS");
        EXPECT_EQ(p->scs->unit, "KHz");
        ASSERT_NE(p->scs->formatter, nullptr);
        std::string text = "old";
        const std::int32_t thirty = 1;
        p->scs->formatter(&thirty, &text);
        EXPECT_EQ(text, "30 KHz");
        // The band formatter of the library's own band names is linked in.
        ASSERT_NE(p->sccBands[7].formatter, nullptr);
        const std::int32_t unknownBand = -12345;
        p->sccBands[7].formatter(&unknownBand, &text);
        EXPECT_EQ(text, "UNKNOWN");
        EXPECT_EQ(p->converterRates[23].key, "Scc7_ETDAC_Rate_Nr");
        EXPECT_EQ(p->txAclr->testNumber, 10112);
        const std::int32_t bpsk = 4;
        p->modulation(&bpsk, &text);
        EXPECT_EQ(text, "PI/2 BPSK");

        // Nothing of the records, the catalogue or the formatters is exported.
        for (const char* symbol : {
                 "_ZN12AlgorithmIDs8NR5G_SCSE",
                 "_ZN12AlgorithmIDs10Not_An_SCCE",
                 "_ZN12AlgorithmIDs9TestCases11NR5G_TxACLRE",
                 "_ZN12AlgorithmIDs9Catalogue6LimitsE",
                 "_ZN12AlgorithmIDs20ModulationTypeToNameEPKiPNSt7__cxx1112basic_stringIcSt11char_"
                 "traitsIcESaIcEEE",
             }) {
            EXPECT_FALSE(lib.Exports(symbol)) << symbol;
        }
    }
}

}  // namespace
