// Raw BSTR texts (the length prefix, embedded NULs, null handling, the
// allocation-failure seam), task memory, and _bstr_t to and from a BSTR.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kora/com_bstr.h"
#include "kora/com_error.h"
#include "kora/com_string.h"

using namespace kora::com;

namespace {

// The 32-bit value in the four bytes before the text.
uint32_t Prefix(BSTR bstr) {
    uint32_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<const char*>(bstr) - 4, 4);
    return bytes;
}

// Clears the seams whatever a test left pending.
class BstrTest : public ::testing::Test {
  protected:
    void TearDown() override {
        FailNextBstrAllocations(0);
        FailNextCoTaskMemAllocations(0);
    }
};

TEST_F(BstrTest, TextSitsAfterItsByteLengthAndBeforeANul) {
    struct Case {
        const char* name;
        BSTR bstr;
        std::u16string text;  // every character, NULs included
    };
    const OLECHAR withNuls[] = {u'a', 0, u'b', 0, 0};
    const Case cases[] = {
        {"empty", SysAllocString(u""), u""},
        {"plain", SysAllocString(u"COM5"), u"COM5"},
        {"stops at the first NUL", SysAllocString(withNuls), u"a"},
        {"embedded NULs by length", SysAllocStringLen(withNuls, 4), std::u16string(withNuls, 4)},
        {"prefix of a longer text", SysAllocStringLen(u"abcdef", 2), u"ab"},
        {"wide characters", SysAllocString(u"\u0100\uFFFD"), u"\u0100\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.bstr, nullptr);
        const auto length = static_cast<uint32_t>(c.text.size());
        EXPECT_EQ(Prefix(c.bstr), 2 * length);
        EXPECT_EQ(SysStringByteLen(c.bstr), 2 * length);
        EXPECT_EQ(SysStringLen(c.bstr), length);
        EXPECT_EQ(std::u16string(c.bstr, length), c.text);
        EXPECT_EQ(c.bstr[length], 0);
        SysFreeString(c.bstr);
    }
}

TEST_F(BstrTest, NullSourcesAndNullTexts) {
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    SysFreeString(nullptr);

    // Room for five characters, zeroed, still terminated.
    BSTR room = SysAllocStringLen(nullptr, 5);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(SysStringLen(room), 5u);
    for (int i = 0; i <= 5; ++i)
        EXPECT_EQ(room[i], 0) << i;
    SysFreeString(room);

    // An odd byte length: the character count rounds down.
    BSTR bytes = SysAllocStringByteLen("abc", 3);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(SysStringByteLen(bytes), 3u);
    EXPECT_EQ(SysStringLen(bytes), 1u);
    EXPECT_EQ(std::memcmp(bytes, "abc", 4), 0);  // the text and a NUL byte
    SysFreeString(bytes);

    // A length whose bytes do not fit the prefix.
    EXPECT_EQ(SysAllocStringLen(nullptr, 0x80000000u), nullptr);
}

TEST_F(BstrTest, ReallocationReplacesTheTextOrKeepsTheOld) {
    BSTR text = SysAllocString(u"old");
    ASSERT_EQ(SysReAllocStringLen(&text, text + 1, 2), 1);  // from its own text
    EXPECT_EQ(std::u16string(text, SysStringLen(text)), u"ld");

    FailNextBstrAllocations(1);
    const BSTR before = text;
    EXPECT_EQ(SysReAllocString(&text, u"new"), 0);
    EXPECT_EQ(text, before);
    EXPECT_EQ(std::u16string(text), u"ld");

    EXPECT_EQ(SysReAllocString(nullptr, u"x"), 0);
    EXPECT_EQ(SysReAllocString(&text, nullptr), 1);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 0u);
    SysFreeString(text);
}

TEST_F(BstrTest, FailureSeamFailsTheNextAllocationsOnly) {
    const int64_t live = LiveBstrCount();
    FailNextBstrAllocations(3);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);  // no allocation: uses up nothing
    EXPECT_EQ(SysAllocString(u"a"), nullptr);
    EXPECT_EQ(SysAllocStringLen(u"ab", 2), nullptr);
    EXPECT_EQ(SysAllocStringByteLen("ab", 2), nullptr);
    BSTR fine = SysAllocString(u"a");
    EXPECT_NE(fine, nullptr);
    EXPECT_EQ(LiveBstrCount(), live + 1);
    SysFreeString(fine);
    EXPECT_EQ(LiveBstrCount(), live);

    // _bstr_t's own allocations throw, as building a text out of memory does.
    FailNextBstrAllocations(1);
    try {
        _bstr_t text("client name");
        FAIL() << "no error";
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_OUTOFMEMORY);
    }
    FailNextBstrAllocations(5);
    FailNextBstrAllocations(0);  // cancels the pending failures
    EXPECT_NO_THROW(_bstr_t("fine"));
    EXPECT_EQ(LiveBstrCount(), live);
}

TEST_F(BstrTest, TaskMemory) {
    const int64_t live = LiveCoTaskMemCount();
    void* a = CoTaskMemAlloc(0);
    void* b = CoTaskMemAlloc(0);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    CoTaskMemFree(b);

    // An array a callee hands out and its caller frees.
    auto* ports = static_cast<uint16_t*>(CoTaskMemRealloc(a, 3 * sizeof(uint16_t)));
    ASSERT_NE(ports, nullptr);
    ports[0] = 3;
    ports[1] = 5;
    ports[2] = 7;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ports) % alignof(std::max_align_t), 0u);

    FailNextCoTaskMemAllocations(1);
    EXPECT_EQ(CoTaskMemRealloc(ports, 1000), nullptr);  // the block stays
    EXPECT_EQ(ports[2], 7);
    ports = static_cast<uint16_t*>(CoTaskMemRealloc(ports, 1000));
    ASSERT_NE(ports, nullptr);
    EXPECT_EQ(ports[0], 3);
    EXPECT_EQ(ports[2], 7);
    EXPECT_EQ(LiveCoTaskMemCount(), live + 1);

    EXPECT_EQ(CoTaskMemRealloc(ports, 0), nullptr);  // frees
    EXPECT_EQ(LiveCoTaskMemCount(), live);

    FailNextCoTaskMemAllocations(1);
    EXPECT_EQ(CoTaskMemAlloc(16), nullptr);
    void* c = CoTaskMemRealloc(nullptr, 16);  // allocates
    EXPECT_NE(c, nullptr);
    CoTaskMemFree(c);
    CoTaskMemFree(nullptr);
    EXPECT_EQ(LiveCoTaskMemCount(), live);
}

// What an interface call does with an out-parameter text.
void FillName(BSTR* out) {
    *out = SysAllocString(u"Diag\u00E9");
}

TEST_F(BstrTest, BstrObjectsTakeCopyAndHandOutBstrs) {
    const int64_t live = LiveBstrCount();
    const OLECHAR withNul[] = {u'x', 0, u'y'};
    {
        // Taken over: no copy, freed with the object.
        BSTR raw = SysAllocStringLen(withNul, 3);
        _bstr_t owner(raw, false);
        EXPECT_EQ(LiveBstrCount(), live + 1);
        EXPECT_EQ(owner.copy(false), raw);
        EXPECT_EQ(owner.length(), 3u);
        EXPECT_EQ(owner.wstr(), std::u16string_view(withNul, 3));

        // Copied, with the embedded NUL.
        _bstr_t copied(raw, true);
        EXPECT_NE(copied.copy(false), raw);
        EXPECT_EQ(copied, owner);

        // copy() gives a new BSTR for the caller to free.
        BSTR handed = owner.copy();
        EXPECT_NE(handed, raw);
        EXPECT_EQ(SysStringLen(handed), 3u);
        SysFreeString(handed);

        // The object's BSTR is a BSTR: it carries its own length prefix.
        _bstr_t plain("COM12");
        EXPECT_EQ(SysStringLen(plain.copy(false)), 5u);
        EXPECT_EQ(static_cast<const char16_t*>(plain), plain.copy(false));
    }
    EXPECT_EQ(LiveBstrCount(), live);

    // An out-parameter filled in by a call; the old text is freed first.
    _bstr_t name("old");
    FillName(name.GetAddress());
    EXPECT_EQ(LiveBstrCount(), live + 1);
    EXPECT_EQ(name.ansi(), "Diag\xE9");
    EXPECT_EQ(name.length(), 5u);

    // Detach hands the BSTR over; Attach takes one.
    BSTR detached = name.Detach();
    EXPECT_TRUE(name.is_null());
    EXPECT_EQ(std::u16string(detached), u"Diag\u00E9");
    _bstr_t again;
    again.Attach(detached);
    EXPECT_EQ(again.copy(false), detached);
    again.Attach(nullptr);
    EXPECT_TRUE(again.is_null());
    EXPECT_EQ(LiveBstrCount(), live);

    // Copies share the text; detaching one hands out a copy and keeps the other.
    _bstr_t first("shared");
    _bstr_t second = first;
    BSTR out = second.Detach();
    EXPECT_NE(out, first.copy(false));
    EXPECT_EQ(first.ansi(), "shared");
    SysFreeString(out);

    // GetBSTR on a null object: a null BSTR the caller may set.
    _bstr_t empty;
    EXPECT_EQ(empty.GetBSTR(), nullptr);
    empty.GetBSTR() = SysAllocString(u"set");
    EXPECT_EQ(empty.ansi(), "set");
    EXPECT_EQ(_bstr_t().copy(), nullptr);
    EXPECT_EQ(_bstr_t(nullptr, false).length(), 0u);

    empty.Assign(first.copy(false));
    EXPECT_EQ(empty, first);
    EXPECT_NE(empty.copy(false), first.copy(false));
}

}  // namespace
