// A library that carries the NR5G descriptors builds them when it loads, keeps
// them hidden, and builds them again when it is loaded again.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "nr5g_probe.h"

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
    const NR5GProbe* probe() const {
        auto fn = reinterpret_cast<NR5GProbeFunction>(dlsym(m_handle, "kora_test_nr5g_probe"));
        return fn != nullptr ? fn() : nullptr;
    }

  private:
    void* m_handle;
};

TEST(NR5GIdsCrossLibrary, DescriptorsAreBuiltAtLoadAndStayHidden) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const Library lib(KORA_NR5G_PROBE);
        ASSERT_NE(lib.handle(), nullptr) << dlerror();
        const NR5GProbe* p = lib.probe();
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
        EXPECT_EQ(dlsym(lib.handle(), "_ZN12AlgorithmIDs4NR5G11NR5G_TxACLRE"), nullptr);
        EXPECT_EQ(dlsym(lib.handle(), "_ZN12AlgorithmIDs4NR5G16NR5G_search_itemE"), nullptr);
        EXPECT_EQ(dlsym(lib.handle(), "_ZN12AlgorithmIDs4NR5G9Catalogue8ReceiverE"), nullptr);
        EXPECT_EQ(dlsym(lib.handle(),
                        "_Z15FormatBandValuePKiPNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"),
                  nullptr);
    }
}

}  // namespace
