#pragma once
// Helpers shared by the band helper's tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "BRIX_Exception.h"
#include "BandHelper.h"

namespace band_test {

// The text of the CBRIX_Exception that call throws, after checking the fields
// every band-helper exception carries; a marker text when it throws nothing.
template <typename Call>
std::string ThrownText(Call&& call) {
    try {
        call();
    } catch (const CBRIX_Exception& e) {
        std::int32_t line = 0;
        EXPECT_EQ(e.GetErrorName(), "GENERAL_EXCEPTION");
        EXPECT_EQ(e.GetLocation(line), "");
        EXPECT_EQ(line, -1);
        return e.GetText();
    }
    return "<nothing thrown>";
}

// The channel group, filled.
inline const CBandHelper& ChannelGroup() {
    CBandHelper::LoadChannelDefinitions();
    return *CBandHelper::m_pInstance.load();
}

inline const CBandHelper& RasterGroup() {
    CBandHelper::LoadRasterSteps();
    return *CBandHelper::m_pInstance.load();
}

}  // namespace band_test
