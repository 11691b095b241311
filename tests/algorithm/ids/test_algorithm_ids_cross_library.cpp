// A library that carries the algorithm identifiers builds them when it loads,
// keeps them hidden, and builds them again when it is loaded again.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "algorithm_ids_probe.h"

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
    const AlgorithmIdsProbe* probe() const {
        auto fn =
            reinterpret_cast<AlgorithmIdsProbeFunction>(dlsym(m_handle, "kora_test_algorithm_ids_probe"));
        return fn != nullptr ? fn() : nullptr;
    }

  private:
    void* m_handle;
};

TEST(AlgorithmIdsCrossLibrary, IdentifiersAreBuiltAtLoadAndStayHidden) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const Library lib(KORA_ALGORITHM_IDS_PROBE);
        ASSERT_NE(lib.handle(), nullptr) << dlerror();
        const AlgorithmIdsProbe* p = lib.probe();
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
            EXPECT_EQ(dlsym(lib.handle(), symbol), nullptr) << symbol;
        }
    }
}

}  // namespace
