/*
 * Checks the error side of the COM layer: HRESULT values and texts, the exception that carries
 * them, and GUIDs as text. A parameterised table sends one code at a time through both
 * HResultMessage and _com_error, so the free function and the exception must give the same words.
 * The other tests raise with _com_issue_error and inspect what they catch, or call the helpers
 * directly. They share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <type_traits>

#include "kora/com_error.h"
#include "kora/com_types.h"

using namespace kora::com;

namespace {

struct MessageCase {
    HRESULT hr;
    const char* text;
};

class ComHResultMessage : public ::testing::TestWithParam<MessageCase> {};

TEST_P(ComHResultMessage, GivesTheSystemText) {
    EXPECT_EQ(HResultMessage(GetParam().hr), GetParam().text);
    EXPECT_STREQ(_com_error(GetParam().hr).ErrorMessage(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    ComTable, ComHResultMessage,
    ::testing::Values(MessageCase{E_FAIL, "Unspecified error"}, MessageCase{E_NOTIMPL, "Not implemented"},
                      MessageCase{E_NOINTERFACE, "No such interface supported"},
                      MessageCase{E_POINTER, "Invalid pointer"}, MessageCase{E_ABORT, "Operation aborted"},
                      MessageCase{E_UNEXPECTED, "Catastrophic failure"},
                      MessageCase{E_ACCESSDENIED, "Access is denied."},
                      MessageCase{E_INVALIDARG, "The parameter is incorrect."},
                      MessageCase{E_OUTOFMEMORY,
                                  "Not enough memory resources are available to complete this operation."},
                      MessageCase{REGDB_E_CLASSNOTREG, "Class not registered"},
                      MessageCase{DISP_E_TYPEMISMATCH, "Type mismatch."},
                      MessageCase{S_OK, "The operation completed successfully."},
                      // Codes without a system text read as the original does.
                      MessageCase{MakeHResult(0x8004200Au), "Unknown error 0x8004200A"},
                      MessageCase{MakeHResult(0x8004202Au), "Unknown error 0x8004202A"},
                      MessageCase{MakeHResult(0x80070BADu), "Unknown error 0x80070BAD"}));

TEST(ComHResult, ValuesAndTests) {
    EXPECT_EQ(static_cast<uint32_t>(E_FAIL), 0x80004005u);
    EXPECT_EQ(static_cast<uint32_t>(E_POINTER), 0x80004003u);
    EXPECT_EQ(static_cast<uint32_t>(E_NOINTERFACE), 0x80004002u);
    EXPECT_EQ(static_cast<uint32_t>(E_OUTOFMEMORY), 0x8007000Eu);
    EXPECT_TRUE(SUCCEEDED(S_OK));
    // S_FALSE is 1: a success code that is not S_OK, so comparing with S_OK is no substitute for
    // SUCCEEDED.
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    EXPECT_FALSE(FAILED(S_FALSE));
    EXPECT_TRUE(FAILED(E_FAIL));
    // A Win32 code goes into the low 16 bits under the Win32 facility: 5 becomes 0x80070005.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), E_ACCESSDENIED);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER), E_INVALIDARG);
    // Zero must pass through unchanged; with the facility and failure bits added, success would
    // read as the failure 0x80070000.
    EXPECT_EQ(HRESULT_FROM_WIN32(0), S_OK);
    EXPECT_EQ(HRESULT_CODE(MakeHResult(0x8004200Au)), 0x200Au);
    EXPECT_EQ(HRESULT_FACILITY(E_ACCESSDENIED), FACILITY_WIN32);
}

TEST(ComError, CarriesCodeMessageSourceAndDescription) {
    try {
        _com_issue_error(E_FAIL);
        FAIL() << "no exception";
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_FAIL);
        EXPECT_NE(std::string(e.ErrorMessage()).find("Unspecified error"), std::string::npos);
        EXPECT_TRUE(e.Source().empty());
        EXPECT_TRUE(e.Description().empty());
    }
    const _com_error withText(MakeHResult(0x8004200Au), "ZonrServer", "No phone");
    EXPECT_EQ(withText.Source().ansi(), "ZonrServer");
    EXPECT_EQ(withText.Description().ansi(), "No phone");
    // WCode is the offset from 0x80040200: 0x8004200A - 0x80040200 = 0x1E0A.
    EXPECT_EQ(withText.WCode(), 0x1E0A);
    // E_FAIL, 0x80004005, lies below that base, so there is no offset to give and the result is 0.
    EXPECT_EQ(_com_error(E_FAIL).WCode(), 0);
    const _com_error copy = withText;
    EXPECT_STREQ(copy.ErrorMessage(), "Unknown error 0x8004200A");
}

TEST(ComError, IsNotAStandardException) {
    static_assert(!std::is_base_of_v<std::exception, _com_error>);
    bool caughtAsStd = false;
    bool caughtAsCom = false;
    // The inner handler gets the first chance; the exception reaches the outer one only because it
    // does not match std::exception. Code that catches just std::exception therefore lets COM
    // errors through.
    try {
        try {
            _com_issue_error(E_POINTER);
        } catch (const std::exception&) {
            caughtAsStd = true;
        }
    } catch (const _com_error& e) {
        caughtAsCom = e.Error() == E_POINTER;
    }
    EXPECT_FALSE(caughtAsStd);
    EXPECT_TRUE(caughtAsCom);
}

TEST(ComGuid, TextRoundTripAndBadText) {
    constexpr GUID dom = {0x88D96A05, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};
    EXPECT_EQ(GuidToString(dom), "{88D96A05-F192-11D4-A65F-0040963251E5}");
    GUID parsed{};
    // Lower-case digits parse to the same value, while GuidToString writes upper case.
    ASSERT_TRUE(GuidFromString("{88d96a05-f192-11d4-a65f-0040963251e5}", &parsed));
    EXPECT_EQ(parsed, dom);
    // In turn: no braces, one digit short, the last hyphen one place late at the right total
    // length, a character that is not hexadecimal, and no text.
    for (const char* bad :
         {"88D96A05-F192-11D4-A65F-0040963251E5", "{88D96A05-F192-11D4-A65F-0040963251E}",
          "{88D96A05-F192-11D4-A65F0-040963251E5}", "{88D96A05-F192-11D4-A65F-0040963251EG}", ""}) {
        EXPECT_FALSE(GuidFromString(bad, &parsed)) << bad;
    }
    EXPECT_FALSE(IID_IUnknown == dom);
}

}  // namespace
