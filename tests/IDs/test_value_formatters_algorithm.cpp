// The algorithm library's build of the formatters.
#include <gtest/gtest.h>

#include <string>

#include "ValueFormatters.h"

namespace {

TEST(IdsFormattersAlgorithm, CallbackEventFormatterKnowsOnlyForgetAllCallbacks) {
    // The formatter tested with the full table gives "BeforeResetMobile" for 7 and "UnknownEvent"
    // for 8; here both leave the previous text in place, so callers get no fallback.
    const std::pair<std::int32_t, const char*> cases[] = {
        {-1, "ForgetAllCallbacks"}, {0, "previous"}, {7, "previous"}, {8, "previous"}};
    for (const auto& [value, expected] : cases) {
        std::string text = "previous";
        FormatCallbackEventValue(&value, &text);
        EXPECT_EQ(text, expected) << value;
    }
}

TEST(IdsFormattersAlgorithm, OtherFormattersAreTheFullOnes) {
    std::string text;
    const std::int32_t band = 1576;
    FormatBandValue(&band, &text);
    EXPECT_EQ(text, "n77");
    // The name lookup still covers 0, although the event formatter above leaves the text unchanged
    // for it.
    EXPECT_EQ(CallbackEventToName(0), "AfterResetMobile");
    const std::int32_t chain = 6;
    FormatRxChainTypeDualValue(&chain, &text);
    EXPECT_EQ(text, "SHDR");
}

}  // namespace
