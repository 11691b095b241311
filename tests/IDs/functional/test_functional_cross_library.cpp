// Two libraries that carry the functional identifiers, one with the full value
// formatters and one with the algorithm library's variant: each holds its own
// hidden copy of every record, and each record points at its own library's
// formatter.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "functional_probe.h"
#include "kora_test/scoped_library.h"

namespace {

using kora_test::ScopedLibrary;

const FunctionalProbe* ProbeOf(const ScopedLibrary& library) {
    auto fn = library.Symbol<FunctionalProbeFunction>("kora_test_functional_probe");
    return fn != nullptr ? fn() : nullptr;
}

std::string Format(const ParameterIDRecord& record, std::int32_t value) {
    std::string text = "previous";
    record.formatter(&value, &text);
    return text;
}

TEST(FunctionalIdsCrossLibrary, EachLibraryHoldsItsOwnRecordsAndFormatters) {
    const ScopedLibrary full(KORA_FUNCTIONAL_PROBE_FULL);
    const ScopedLibrary algorithm(KORA_FUNCTIONAL_PROBE_ALGORITHM);
    ASSERT_TRUE(full.loaded()) << full.error();
    ASSERT_TRUE(algorithm.loaded()) << algorithm.error();
    const FunctionalProbe* a = ProbeOf(full);
    const FunctionalProbe* b = ProbeOf(algorithm);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);

    // Separate objects with equal values.
    EXPECT_NE(a->band, b->band);
    EXPECT_NE(static_cast<const void*>(a->gpibTimeoutKey), static_cast<const void*>(b->gpibTimeoutKey));
    for (const FunctionalProbe* p : {a, b}) {
        EXPECT_EQ(p->band->displayName, "Band");
        EXPECT_EQ(p->segmentDuration->displayName, "Segment Duration");
        EXPECT_STREQ(p->gpibTimeoutKey, "StationConfigGPIBTimeout_s");
        EXPECT_EQ(p->records, 531u);
        EXPECT_EQ(p->testCases, 53u);
        EXPECT_EQ(Format(*p->band, 1576), "n77");
    }

    // The callback-event row names its own library's formatter.
    EXPECT_NE(a->callbackEvent->formatter, b->callbackEvent->formatter);
    EXPECT_NE(a->band->formatter, b->band->formatter);
    EXPECT_EQ(Format(*a->callbackEvent, -1), "ForgetAllCallbacks");
    EXPECT_EQ(Format(*b->callbackEvent, -1), "ForgetAllCallbacks");
    EXPECT_EQ(Format(*a->callbackEvent, 8), "UnknownEvent");
    EXPECT_EQ(Format(*b->callbackEvent, 8), "previous");

    // Nothing of the identifiers is exported.
    for (const ScopedLibrary* lib : {&full, &algorithm}) {
        EXPECT_FALSE(lib->Exports("_ZN13FunctionalIDs4BandE"));
        EXPECT_FALSE(lib->Exports("_ZN13FunctionalIDs11StationKeys4HWIDE"));
        EXPECT_FALSE(lib->Exports("_ZN13FunctionalIDs9TestCases8CheckSumE"));
        EXPECT_FALSE(lib->Exports(
            "_Z24FormatCallbackEventValuePKiPNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"));
    }
}

// A library builds its records again when it is loaded again.
TEST(FunctionalIdsCrossLibrary, RecordsAreRebuiltAfterAnUnload) {
    for (int round = 0; round < 2; ++round) {
        const ScopedLibrary full(KORA_FUNCTIONAL_PROBE_FULL);
        ASSERT_TRUE(full.loaded()) << full.error();
        const FunctionalProbe* p = ProbeOf(full);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->band->key, "Band");
        EXPECT_EQ(Format(*p->callbackEvent, 0), "AfterResetMobile");
    }
}

}  // namespace
