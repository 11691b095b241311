/*
 * Checks CBRIX_Exception as an exception type of its own, which holds an error name, a text and a
 * location and keeps them through a throw. It derives from neither CApplicationException nor
 * std::exception, so handlers for those let it pass and it needs a handler of its own. The
 * framework's error names are run through it to show that it sorts them differently.
 */
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "ApplicationException.h"
#include "BRIX_Exception.h"
#include "ErrorNames.h"

namespace {

static_assert(std::has_virtual_destructor_v<CBRIX_Exception>);
static_assert(!std::is_base_of_v<CApplicationException, CBRIX_Exception>);
static_assert(!std::is_base_of_v<std::exception, CBRIX_Exception>);

TEST(HandsetBrixException, StoresAndReplacesItsFields) {
    CBRIX_Exception e("GENERAL_EXCEPTION", "message", "handset\\Diag_FTM", 42);
    EXPECT_EQ(e.GetErrorName(), "GENERAL_EXCEPTION");
    EXPECT_EQ(e.GetText(), "message");
    // GetLocation returns the file and hands the line number back through its argument.
    std::int32_t line = 0;
    EXPECT_EQ(e.GetLocation(line), "handset\\Diag_FTM");
    EXPECT_EQ(line, 42);

    e.SetErrorName("GENERAL_NO_PHONE_CONNECTED");
    e.SetText("no phone");
    // Neither of these two calls may change the name or the text set just before.
    e.Report();
    e.CheckCategory();
    EXPECT_EQ(e.GetErrorName(), "GENERAL_NO_PHONE_CONNECTED");
    EXPECT_EQ(e.GetText(), "no phone");

    try {
        throw e;
    } catch (const CBRIX_Exception& caught) {
        EXPECT_EQ(caught.GetErrorName(), "GENERAL_NO_PHONE_CONNECTED");
        EXPECT_EQ(caught.GetText(), "no phone");
        // Cleared so that the 42 below has to come from the caught copy.
        line = 0;
        EXPECT_EQ(caught.GetLocation(line), "handset\\Diag_FTM");
        EXPECT_EQ(line, 42);
    }
}

// Its category sets stay empty: even the names the framework's exception files
// under the phone category are general here.
TEST(HandsetBrixException, EveryErrorNameIsOfTheGeneralCategory) {
    for (const char* name : ErrorNames::FRAMEWORK_ERROR_NAMES) {
        const CBRIX_Exception e(name, "", "", -1);
        EXPECT_FALSE(e.IsPhoneException()) << name;
        EXPECT_EQ(e.GetCategoryName(), "GENERAL_EXCEPTION") << name;
    }
    const CBRIX_Exception nvRead("GENERAL_NV_READ_ERROR", "", "", -1);
    // The same name given to the framework's class falls under the phone category, which shows the
    // difference lies in the class and not in the name.
    EXPECT_EQ(CApplicationException("GENERAL_NV_READ_ERROR", "").GetCategoryName(), "PHONE_EXCEPTION");
    EXPECT_EQ(nvRead.GetCategoryName(), "GENERAL_EXCEPTION");
}

TEST(HandsetBrixException, IsNotCaughtAsTheFrameworkException) {
    bool caughtAsItself = false;
    try {
        // The inner handler gets the first chance; only an exception it does not match reaches the
        // outer one.
        try {
            throw CBRIX_Exception(ErrorNames::BRIX_GENERAL_EXCEPTION, "x", "", -1);
        } catch (const CApplicationException&) {
            ADD_FAILURE() << "caught as CApplicationException";
        }
    } catch (const CBRIX_Exception&) {
        caughtAsItself = true;
    }
    EXPECT_TRUE(caughtAsItself);
}

}  // namespace
