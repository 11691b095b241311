// The runner clears at the end of a test, by attribute, what the plug-ins'
// ResetActions clear: every name the Kelpa Measure and Stop steps clear must
// be in its reset table with the value that clears it, and must be the field
// those steps clear.
#include <gtest/gtest.h>

#include "kelpa_station.h"
#include "reset_table_check.h"

namespace {

// What the Kelpa steps clear beside the nine measurement enables.
const instrument_test::Cleared kOwnCleared[] = {
    {"NR_DUMMY_SEGMENT", &instrument_test::Inputs::m_DummySegment, false},
    {"NR_ACTION_RF_GEN_OFF", &instrument_test::Inputs::m_ActionRFGenOff, true},
};

TEST(KelpaResetActions, TheRunnersResetTableClearsEveryNameTheyClear) {
    kelpa_test::Algorithms station("RF_PORT_ID=RFIO1");
    for (const auto& cleared : {std::span<const instrument_test::Cleared>(instrument_test::kMeasurementEnables),
                                 std::span<const instrument_test::Cleared>(kOwnCleared)})
        instrument_test::ExpectTheResetTableClears(cleared, station.Measure(), station.Stop(), station.Inputs());
}

}  // namespace
