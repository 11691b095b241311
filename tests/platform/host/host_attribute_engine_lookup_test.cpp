// A look-up of the attribute engine allocates nothing: every attribute of
// every delivery passes through it, so a name copied into a std::string per
// call (a heap allocation for any name longer than the short-string buffer)
// would cost on every operation of a run. The program counts the allocations
// of the global operator new, which the host library's code uses too.

#include <cstdint>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "KORA_AttributeEngine.h"
#include "KORA_StringHelper.h"

namespace {

std::size_t g_Allocations = 0;

void* Allocate(std::size_t size) {
    ++g_Allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

struct Inputs {
    double m_Limit;
    bool m_Enable;
};

TEST(HostAttributeEngineLookup, ALookUpOfALongNameAllocatesNothing) {
    KORA_AttributeEngine engine;
    const char* longName = "NR_MEAS_TX_ACLR_UTRA_OFFSET_NEG2_LOWER_LIMIT";
    ASSERT_TRUE(engine.AddAttributeToMap(longName, KORA_StringHelper::AtoF_double,
                                         KORA_ATTRIBUTE_FIELD(Inputs, m_Limit)));
    ASSERT_TRUE(engine.AddAttributeToMap("NR_MEAS_ACLR", KORA_StringHelper::AtoBoolean,
                                         KORA_ATTRIBUTE_FIELD(Inputs, m_Enable)));
    Inputs inputs{};

    // Nothing of the test framework runs between the two counts.
    const std::size_t before = g_Allocations;
    const bool known = engine.InputValueToVariable(longName, "36.5", &inputs);
    const bool shortKnown = engine.InputValueToVariable("NR_MEAS_ACLR", "TRUE", &inputs);
    const bool unknown =
        engine.InputValueToVariable("NR_MEAS_TX_ACLR_UTRA_OFFSET_NEG2_UPPER_LIMIT", "1", &inputs);
    const bool has = engine.HasAttribute(longName);
    const std::size_t during = g_Allocations - before;

    EXPECT_EQ(during, 0u);
    EXPECT_TRUE(known);
    EXPECT_TRUE(shortKnown);
    EXPECT_FALSE(unknown);
    EXPECT_TRUE(has);
    EXPECT_DOUBLE_EQ(inputs.m_Limit, 36.5);
    EXPECT_TRUE(inputs.m_Enable);
}

}  // namespace
