// The runner clears at the end of a test, by attribute, what the plug-ins'
// ResetActions clear: every name the RV5410 Measure and Stop steps clear must
// be in its reset table with the value that clears it, and must be the field
// those steps clear.
#include <gtest/gtest.h>

#include <string>

#include "kora/runner/Delivery.h"
#include "rv5410_station.h"

namespace {

struct Cleared {
    const char* name;
    bool KORA_Algorithm_Vantor_SUB6_Inputs::*field;
    bool byStop;  // else by Measure
};

const Cleared kCleared[] = {
    {"NR_MEAS_UL_POWER", &KORA_Algorithm_Vantor_SUB6_Inputs::m_MeasULPower, false},
    {"NR_MEAS_TX_FREQERROR", &KORA_Algorithm_Vantor_SUB6_Inputs::m_MeasTxFreqError, false},
    {"NR_MEAS_TX_EVM", &KORA_Algorithm_Vantor_SUB6_Inputs::m_MeasTxEvm, false},
    {"NR_MEAS_TX_ORIGOFFSET", &KORA_Algorithm_Vantor_SUB6_Inputs::m_MeasTxOrigOffset, false},
    {"NR_MEAS_TX_SPECFLATNESS", &KORA_Algorithm_Vantor_SUB6_Inputs::m_MeasTxSpecFlatness, false},
    {"NR_MEAS_TX_IBE", &KORA_Algorithm_Vantor_SUB6_Inputs::m_MeasTxIbe, false},
    {"NR_MEAS_SEM", &KORA_Algorithm_Vantor_SUB6_Inputs::m_MeasSem, false},
    {"NR_MEAS_OBW", &KORA_Algorithm_Vantor_SUB6_Inputs::m_MeasObw, false},
    {"NR_MEAS_ACLR", &KORA_Algorithm_Vantor_SUB6_Inputs::m_MeasAclr, false},
    {"NR_ACTION_MEV_RETRIGGER", &KORA_Algorithm_Vantor_SUB6_Inputs::m_ActionMevRetrigger, false},
    {"NR_ACTION_RF_GEN_OFF", &KORA_Algorithm_Vantor_SUB6_Inputs::m_ActionRFGenOff, true},
};

TEST(Rv5410ResetActions, TheRunnersResetTableClearsEveryNameTheyClear) {
    rv5410_test::Station station;
    for (const Cleared& c : kCleared) {
        SCOPED_TRACE(c.name);
        KORA_Algorithm& step =
            c.byStop ? station.Stop() : static_cast<KORA_Algorithm&>(station.MeasureStep());
        ASSERT_TRUE(step.Initialize());
        ASSERT_TRUE(step.AddAttribute(c.name, "TRUE"));
        EXPECT_TRUE(station.Inputs().*c.field);
        ASSERT_TRUE(step.ResetActions());
        EXPECT_FALSE(station.Inputs().*c.field);

        bool inTable = false;
        for (const kora::runner::ResetEntry& entry : kora::runner::ResetTable()) {
            if (std::string(entry.name) == c.name) {
                inTable = true;
                EXPECT_STREQ(entry.clearValue, "FALSE");
            }
        }
        EXPECT_TRUE(inTable);
    }
}

}  // namespace
