// A library that carries the NR5G descriptors builds them when it loads, keeps
// them hidden, and builds them again when it is loaded again.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "kora_test/scoped_library.h"
#include "nr5g_probe.h"

namespace {

// The probe's view of the descriptors, or null when the library has none.
const NR5GProbe* ProbeOf(const kora_test::ScopedLibrary& lib) {
    auto fn = lib.Symbol<NR5GProbeFunction>("kora_test_nr5g_probe");
    return fn != nullptr ? fn() : nullptr;
}

TEST(NR5GIdsCrossLibrary, DescriptorsAreBuiltAtLoadAndStayHidden) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const kora_test::ScopedLibrary lib(KORA_NR5G_PROBE);
        ASSERT_TRUE(lib.loaded()) << lib.error();
        const NR5GProbe* p = ProbeOf(lib);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->records, 516u);
        EXPECT_EQ(p->dataEvm->displayName, "Tx Data EVM");
        EXPECT_EQ(p->dataEvm->unit, "%");
        EXPECT_EQ(p->oldBand->displayName, "Old NR Band");
        EXPECT_NE(p->oldBand->formatter, nullptr);
        EXPECT_EQ(p->searchItem[4].key, "NR5G_search_item5");
        EXPECT_EQ(p->searchItem[9].key, "");
        EXPECT_STREQ(p->inputsBaseKey,
                     "KORA_Algorithm_Vantor_RFDAX_NR5G_Base::KORA_Algorithm_Vantor_SUB6_Base_Inputs");

        // Nothing of the descriptors or their formatters is exported.
        EXPECT_FALSE(lib.Exports("_ZN12AlgorithmIDs4NR5G11NR5G_TxACLRE"));
        EXPECT_FALSE(lib.Exports("_ZN12AlgorithmIDs4NR5G16NR5G_search_itemE"));
        EXPECT_FALSE(lib.Exports("_ZN12AlgorithmIDs4NR5G9Catalogue8ReceiverE"));
        EXPECT_FALSE(
            lib.Exports("_Z15FormatBandValuePKiPNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"));
    }
}

}  // namespace
