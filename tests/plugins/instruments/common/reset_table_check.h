#pragma once
// The runner clears at the end of a test, by attribute, what an instrument
// plug-in's ResetActions clear. This check holds the two together: every name
// the plug-in's Measure or Stop step clears must be in the runner's reset
// table with the value that clears it, and must be the field that step clears.

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "KORA_Algorithm.h"
#include "KORA_Algorithm_Vantor_SUB6_Inputs.h"
#include "kora/runner/Delivery.h"

namespace instrument_test {

struct Cleared {
    const char* name;
    bool KORA_Algorithm_Vantor_SUB6_Inputs::*field;
    bool byStop;  // else by Measure
};

using Inputs = KORA_Algorithm_Vantor_SUB6_Inputs;

// The nine measurement enables, which every instrument plug-in's Measure clears.
inline constexpr Cleared kMeasurementEnables[] = {
    {"NR_MEAS_UL_POWER", &Inputs::m_MeasULPower, false},
    {"NR_MEAS_TX_FREQERROR", &Inputs::m_MeasTxFreqError, false},
    {"NR_MEAS_TX_EVM", &Inputs::m_MeasTxEvm, false},
    {"NR_MEAS_TX_ORIGOFFSET", &Inputs::m_MeasTxOrigOffset, false},
    {"NR_MEAS_TX_SPECFLATNESS", &Inputs::m_MeasTxSpecFlatness, false},
    {"NR_MEAS_TX_IBE", &Inputs::m_MeasTxIbe, false},
    {"NR_MEAS_SEM", &Inputs::m_MeasSem, false},
    {"NR_MEAS_OBW", &Inputs::m_MeasObw, false},
    {"NR_MEAS_ACLR", &Inputs::m_MeasAclr, false},
};

// Each name set "TRUE" on its step, that step's ResetActions must clear the
// field, and the runner's table must clear the name with "FALSE".
inline void ExpectTheResetTableClears(std::span<const Cleared> cleared, KORA_Algorithm& measure, KORA_Algorithm& stop,
                                      Inputs& inputs) {
    for (const Cleared& c : cleared) {
        SCOPED_TRACE(c.name);
        KORA_Algorithm& step = c.byStop ? stop : measure;
        ASSERT_TRUE(step.Initialize());
        ASSERT_TRUE(step.AddAttribute(c.name, "TRUE"));
        EXPECT_TRUE(inputs.*c.field);
        ASSERT_TRUE(step.ResetActions());
        EXPECT_FALSE(inputs.*c.field);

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

}  // namespace instrument_test
