// Two libraries that carry the functional identifiers, one with the full value
// formatters and one with the algorithm library's variant: each holds its own
// hidden copy of every record, and each record points at its own library's
// formatter.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "functional_probe.h"

namespace {

class Library {
  public:
    explicit Library(const char* path) : m_handle(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
    ~Library() {
        if (m_handle != nullptr) {
            dlclose(m_handle);
        }
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    void* handle() const { return m_handle; }
    const FunctionalProbe* probe() const {
        auto fn = reinterpret_cast<FunctionalProbeFunction>(dlsym(m_handle, "kora_test_functional_probe"));
        return fn != nullptr ? fn() : nullptr;
    }

  private:
    void* m_handle;
};

std::string Format(const ParameterIDRecord& record, std::int32_t value) {
    std::string text = "previous";
    record.formatter(&value, &text);
    return text;
}

TEST(FunctionalIdsCrossLibrary, EachLibraryHoldsItsOwnRecordsAndFormatters) {
    const Library full(KORA_FUNCTIONAL_PROBE_FULL);
    const Library algorithm(KORA_FUNCTIONAL_PROBE_ALGORITHM);
    ASSERT_NE(full.handle(), nullptr) << dlerror();
    ASSERT_NE(algorithm.handle(), nullptr) << dlerror();
    const FunctionalProbe* a = full.probe();
    const FunctionalProbe* b = algorithm.probe();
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
    for (const Library* lib : {&full, &algorithm}) {
        EXPECT_EQ(dlsym(lib->handle(), "_ZN13FunctionalIDs4BandE"), nullptr);
        EXPECT_EQ(dlsym(lib->handle(), "_ZN13FunctionalIDs11StationKeys4HWIDE"), nullptr);
        EXPECT_EQ(dlsym(lib->handle(), "_ZN13FunctionalIDs9TestCases8CheckSumE"), nullptr);
        EXPECT_EQ(
            dlsym(lib->handle(),
                  "_Z24FormatCallbackEventValuePKiPNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"),
            nullptr);
    }
}

// A library builds its records again when it is loaded again.
TEST(FunctionalIdsCrossLibrary, RecordsAreRebuiltAfterAnUnload) {
    for (int round = 0; round < 2; ++round) {
        const Library full(KORA_FUNCTIONAL_PROBE_FULL);
        ASSERT_NE(full.handle(), nullptr) << dlerror();
        const FunctionalProbe* p = full.probe();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->band->key, "Band");
        EXPECT_EQ(Format(*p->callbackEvent, 0), "AfterResetMobile");
    }
}

}  // namespace
