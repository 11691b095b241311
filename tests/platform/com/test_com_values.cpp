/*
 * Tests the value types that COM calls pass around: _bstr_t and its code page conversions,
 * _variant_t and the kinds of value it tells apart, and the counting smart pointer. Reference
 * counting is observed through a stack object whose public counter can be read at any moment, so
 * each copy, move, query and detach can be checked by the number it leaves. Failures surface as
 * _com_error with a specific code.
 */
#include <gtest/gtest.h>

#include <string>

#include "kora/com_error.h"
#include "kora/com_ptr.h"
#include "kora/com_string.h"

using namespace kora::com;

namespace {

// A counted object for the tests.
class Counted : public IUnknown {
  public:
    static constexpr IID kIID = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (iid == kIID || iid == IUnknown::kIID) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The count starts at 0 and Release does not delete, so a test can keep the object on the
    // stack and still read the count after the last pointer has gone.
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }
    uint32_t refs = 0;
};

// Exists only as a type to ask for: Counted's QueryInterface does not know this IID and refuses
// it.
class Other : public IUnknown {
  public:
    static constexpr IID kIID = {0x87654321, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
};

TEST(ComBstr, ConvertsThroughTheSystemCodePage) {
    // Byte 0x80 is the euro sign in Windows-1252, so three bytes become three characters and
    // convert back unchanged.
    const _bstr_t euro("\x80 5");
    EXPECT_EQ(euro.wstr(), u"\u20AC 5");
    EXPECT_EQ(euro.length(), 3u);
    EXPECT_STREQ(static_cast<const char*>(euro), "\x80 5");
    const _bstr_t wide(u"\u0160\u0100");
    // U+0160 has a place in the code page, 0x8A; U+0100 has none and becomes a question mark.
    // UTF-8 keeps both, at two bytes each.
    EXPECT_EQ(wide.ansi(), "\x8A?");
    EXPECT_EQ(wide.utf8(), "\xC5\xA0\xC4\x80");
    EXPECT_EQ(_bstr_t::FromUtf8("\xE2\x82\xAC").ansi(), "\x80");
    const _bstr_t null;
    EXPECT_TRUE(null.is_null());
    EXPECT_EQ(null.length(), 0u);
    // A null text still converts to a usable empty C string, so is_null is what tells it from an
    // empty one.
    EXPECT_STREQ(static_cast<const char*>(null), "");
    EXPECT_EQ(null, _bstr_t(u""));
    _bstr_t joined = _bstr_t("ab") + _bstr_t(u"c");
    joined += "d";
    EXPECT_EQ(joined.ansi(), "abcd");
    // Copies share the text; changing one does not change the other.
    _bstr_t copy = joined;
    copy += "e";
    EXPECT_EQ(joined.ansi(), "abcd");
    EXPECT_EQ(copy.ansi(), "abcde");
}

TEST(ComVariant, TellsEmptyNullAndTextApart) {
    const _variant_t empty;
    const _variant_t null = _variant_t::Null();
    const _variant_t blank(u"");
    EXPECT_EQ(empty.vt(), VT_EMPTY);
    EXPECT_EQ(null.vt(), VT_NULL);
    EXPECT_EQ(blank.vt(), VT_BSTR);
    EXPECT_EQ(empty.bstr().ansi(), "");
    EXPECT_EQ(blank.bstr().ansi(), "");
    try {
        const _bstr_t text = null;
        FAIL() << "VT_NULL converted to " << text.ansi();
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), DISP_E_TYPEMISMATCH);
    }
    EXPECT_EQ(_variant_t(int32_t{-42}).bstr().ansi(), "-42");
    // True is -1 in a variant, all bits set, and its text follows the number.
    EXPECT_EQ(_variant_t(true).bstr().ansi(), "-1");
    EXPECT_EQ(_variant_t(false).bstr().ansi(), "0");
    EXPECT_EQ(_variant_t(2.5).bstr().ansi(), "2.5");
    EXPECT_EQ(_variant_t("x\x80").bstr().wstr(), u"x\u20AC");
}

TEST(ComVariant, HoldsAReferenceToAnInterface) {
    Counted object;
    {
        _variant_t held(static_cast<IUnknown*>(&object));
        EXPECT_EQ(object.refs, 1u);
        _variant_t copy = held;
        EXPECT_EQ(object.refs, 2u);
        // A move hands the reference over: the count stays at 2, now for held and moved.
        _variant_t moved = std::move(copy);
        EXPECT_EQ(object.refs, 2u);
        EXPECT_EQ(moved.unknown(), &object);
        try {
            moved.bstr();
            FAIL();
        } catch (const _com_error& e) {
            EXPECT_EQ(e.Error(), DISP_E_TYPEMISMATCH);
        }
        // Overwriting the variant releases the interface it held, which leaves the reference in
        // held.
        moved = _variant_t(u"text");
        EXPECT_EQ(object.refs, 1u);
    }
    EXPECT_EQ(object.refs, 0u);
}

TEST(ComPtr, CountsReferencesAndAsksForInterfaces) {
    Counted object;
    {
        _com_ptr_t<Counted> p(&object);
        EXPECT_EQ(object.refs, 1u);
        _com_ptr_t<Counted> q = p;
        EXPECT_EQ(object.refs, 2u);
        _com_ptr_t<IUnknown> unknown = p;  // a base: no query
        EXPECT_EQ(object.refs, 3u);
        _com_ptr_t<Other> other(unknown);  // not offered: null, no exception
        EXPECT_FALSE(other);
        EXPECT_EQ(object.refs, 3u);
        // Goes from IUnknown back to Counted by a query, which adds the fourth reference after p,
        // q and unknown.
        _com_ptr_t<Counted> back(unknown.GetInterfacePtr());
        EXPECT_EQ(back.GetInterfacePtr(), &object);
        EXPECT_EQ(object.refs, 4u);
        // Detach gives up the pointer without releasing and Attach takes it back without counting.
        // If raw were not attached again, the count would end at 1 instead of 0.
        Counted* raw = back.Detach();
        EXPECT_EQ(object.refs, 4u);
        back.Attach(raw);
    }
    EXPECT_EQ(object.refs, 0u);
}

TEST(ComPtr, ArrowOnNullThrowsPointerError) {
    _com_ptr_t<Counted> empty;
    try {
        // The arrow operator throws before AddRef is reached, so a null pointer gives a catchable
        // error.
        empty->AddRef();
        FAIL();
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_POINTER);
    }
}

}  // namespace
