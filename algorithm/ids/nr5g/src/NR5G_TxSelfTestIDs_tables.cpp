// Transmit self-test, delta and measurement-control descriptors:
// the table, in declaration order.

#include "NR5G_TxSelfTestIDs.h"

#include "NR5G_IDsCatalogue.h"

namespace AlgorithmIDs::NR5G {

// Three forms: {key, level} names a parameter by its key alone (display name
// = key, no unit, flag 1, no formatter, radix 10); {key, display name[, unit[,
// formatter]]} a result (level 0, flag 1, radix 10); all seven fields (key,
// display name, unit, level, flag, formatter, radix) where the flag carries an
// error code.

// Self-test values and deltas of EVM and spectral flatness (32)
const ParameterIDRecord NR5G_TxMod_AvgEVM_SelfTest{
    "NR5G_TxMod_AvgEVM_SelfTest", "Tx Data EVM_SelfTest", "%", 0, 593, nullptr, 10};
// Shares its key with the record above and differs in the display name, wrapped in underscores,
// and in the flag: 1 here against the error code 593 there. The key alone therefore does not tell
// the two apart; the C++ name does.
const ParameterIDRecord NR5G_TxMod_AvgEVM_SelfTest_2{"NR5G_TxMod_AvgEVM_SelfTest", "_Tx Data EVM_SelfTest_",
                                                     "%"};
// The delta uses the result form, so its flag is 1 and it carries no error code, unlike the first
// self-test record.
const ParameterIDRecord NR5G_TxMod_AvgEVM_Delta{"NR5G_TxMod_AvgEVM_Delta", "Tx Data EVM Delta", "%"};
const ParameterIDRecord NR5G_TxMod_AvgEVM_Delta_2{"NR5G_TxMod_AvgEVM_Delta", "_Tx Data EVM Delta_", "%"};
// The key has spaces around "Flat" where the C++ name has underscores, so the key cannot be
// derived from the identifier. Carrying error code 599 takes the seven-field form, which is why
// level 0, the null formatter and radix 10 are spelled out.
const ParameterIDRecord NR5G_TxMod_Spec_Flat_R1_SelfTest{
    "NR5G_TxMod_Spec Flat R1_SelfTest", "Ripple_Range_1_SelfTest", "dB", 0, 599, nullptr, 10};
const ParameterIDRecord NR5G_TxMod_Spec_Flat_R1_SelfTest_2{"NR5G_TxMod_Spec Flat R1_SelfTest",
                                                           "_Ripple_Range_1_SelfTest_", "dB"};
const ParameterIDRecord NR5G_TxMod_Spec_Flat_R2_SelfTest{
    "NR5G_TxMod_Spec Flat R2_SelfTest", "Ripple_Range_2_SelfTest", "dB", 0, 600, nullptr, 10};
const ParameterIDRecord NR5G_TxMod_Spec_Flat_R2_SelfTest_2{"NR5G_TxMod_Spec Flat R2_SelfTest",
                                                           "_Ripple_Range_2_SelfTest_", "dB"};
// By its display name this is the maximum of range 1 less the minimum of range 2, and the R21
// record below swaps the two ranges. They are separate values with separate error codes, 601 and
// 602.
const ParameterIDRecord NR5G_TxMod_Spec_Flat_R12_SelfTest{
    "NR5G_TxMod_Spec Flat R12_SelfTest", "MaxR1minusMinR2_SelfTest", "dB", 0, 601, nullptr, 10};
const ParameterIDRecord NR5G_TxMod_Spec_Flat_R12_SelfTest_2{"NR5G_TxMod_Spec Flat R12_SelfTest",
                                                            "_MaxR1minusMinR2_SelfTest_", "dB"};
const ParameterIDRecord NR5G_TxMod_Spec_Flat_R21_SelfTest{
    "NR5G_TxMod_Spec Flat R21_SelfTest", "MaxR2minusMinR1_SelfTest", "dB", 0, 602, nullptr, 10};
const ParameterIDRecord NR5G_TxMod_Spec_Flat_R21_SelfTest_2{"NR5G_TxMod_Spec Flat R21_SelfTest",
                                                            "_MaxR2minusMinR1_SelfTest_", "dB"};
// The delta keys say AvgSF where the self-test keys say "Spec Flat", so exchanging the suffix does
// not lead from one to the other: "NR5G_TxMod_Spec Flat R1_SelfTest" goes with
// "NR5G_TxMod_AvgSF_R1_Delta".
const ParameterIDRecord NR5G_TxMod_AvgSF_R1_Delta{"NR5G_TxMod_AvgSF_R1_Delta", "Ripple_Range_1 Delta", "dB"};
const ParameterIDRecord NR5G_TxMod_AvgSF_R2_Delta{"NR5G_TxMod_AvgSF_R2_Delta", "Ripple_Range_2 Delta", "dB"};
const ParameterIDRecord NR5G_TxMod_AvgSF_R12_Delta{"NR5G_TxMod_AvgSF_R12_Delta", "MaxR1minusMinR2 Delta",
                                                   "dB"};
const ParameterIDRecord NR5G_TxMod_AvgSF_R21_Delta{"NR5G_TxMod_AvgSF_R21_Delta", "MaxR2minusMinR1 Delta",
                                                   "dB"};
// The underscore-wrapped variants follow the four plain deltas as a block, whereas the self-test
// records above alternate plain and wrapped. kGroup0 lists them in this same order, so a record
// that moves here has to move there too.
const ParameterIDRecord NR5G_TxMod_AvgSF_R1_Delta_2{"NR5G_TxMod_AvgSF_R1_Delta", "_Ripple_Range_1 Delta_",
                                                    "dB"};
const ParameterIDRecord NR5G_TxMod_AvgSF_R2_Delta_2{"NR5G_TxMod_AvgSF_R2_Delta", "_Ripple_Range_2 Delta_",
                                                    "dB"};
const ParameterIDRecord NR5G_TxMod_AvgSF_R12_Delta_2{"NR5G_TxMod_AvgSF_R12_Delta", "_MaxR1minusMinR2 Delta_",
                                                     "dB"};
const ParameterIDRecord NR5G_TxMod_AvgSF_R21_Delta_2{"NR5G_TxMod_AvgSF_R21_Delta", "_MaxR2minusMinR1 Delta_",
                                                     "dB"};
// Key and display name are equal, yet both are written out: the {key, level} form would supply the
// name by itself but has no place for the unit.
const ParameterIDRecord R12_Extreme_SelfTest{"R12_Extreme_SelfTest", "R12_Extreme_SelfTest", "dB"};
const ParameterIDRecord R21_Extreme_SelfTest{"R21_Extreme_SelfTest", "R21_Extreme_SelfTest", "dB"};
// Here the _2 suffix stands for a different key, with spaces instead of underscores, and not for a
// second display name under the same key as in the EVM records.
const ParameterIDRecord R12_Extreme_SelfTest_2{"R12 Extreme SelfTest", "R12 Extreme SelfTest", "dB"};
const ParameterIDRecord R21_Extreme_SelfTest_2{"R21 Extreme SelfTest", "R21 Extreme SelfTest", "dB"};
// The spelling is the reverse of the R12_Extreme pair: the name without a suffix has the key with
// the space, and the _2 record has the key with the underscore.
const ParameterIDRecord MaxR1minusMinR2_SelfTest{"MaxR1minusMinR2 SelfTest", "MaxR1minusMinR2 SelfTest",
                                                 "dB"};
const ParameterIDRecord MaxR2minusMinR1_SelfTest{"MaxR2minusMinR1 SelfTest", "MaxR2minusMinR1 SelfTest",
                                                 "dB"};
// This key is also the display name of NR5G_TxMod_Spec_Flat_R12_SelfTest, whose own key is
// different. A match on display text alone would find both records.
const ParameterIDRecord MaxR1minusMinR2_SelfTest_2{"MaxR1minusMinR2_SelfTest", "MaxR1minusMinR2_SelfTest",
                                                   "dB"};
const ParameterIDRecord MaxR2minusMinR1_SelfTest_2{"MaxR2minusMinR1_SelfTest", "MaxR2minusMinR1_SelfTest",
                                                   "dB"};
// The four MaxPeak records are the ones in this table with a peak-to-peak unit; the other flatness
// values are in plain dB.
const ParameterIDRecord MaxPeakR1_SelfTest{"MaxPeakR1_SelfTest", "MaxPeakR1_SelfTest", "dB p-p"};
const ParameterIDRecord MaxPeakR2_SelfTest{"MaxPeakR2_SelfTest", "MaxPeakR2_SelfTest", "dB p-p"};
const ParameterIDRecord MaxPeakR1_SelfTest_2{"MaxPeakR1 SelfTest", "MaxPeakR1 SelfTest", "dB p-p"};
const ParameterIDRecord MaxPeakR2_SelfTest_2{"MaxPeakR2 SelfTest", "MaxPeakR2 SelfTest", "dB p-p"};

// Occupied-bandwidth enable, PRACH, handset transmit power and transmit error (14)
const ParameterIDRecord NR5G_EnableOBW{"NR5G_EnableOBW", 1000};
// In the {key, level} form the record holds no unit, so nothing in it tells in which unit the
// limit is given.
const ParameterIDRecord NR5G_PRACH_EVMLim{"NR5G_PRACH_EVMLim", 1000};
const ParameterIDRecord NR5G_PRACH_EVM_Enable{"NR5G_PRACH_EVM_Enable", 1000};
// The measured value among the PRACH settings: it uses the result form, so its level is 0 while
// its neighbours have 1000.
const ParameterIDRecord NR5G_PRACH_EVM{"NR5G_PRACH_EVM", "PRACH EVM", "%"};
const ParameterIDRecord NR5G_PRACH_Preamble_Format{"NR5G_PRACH_Preamble_Format", 1000};
const ParameterIDRecord NR5G_PRACH_Configuration_Index{"NR5G_PRACH_Configuration_Index", 1000};
// Neither the key nor the C++ name has the NR5G_ prefix of its neighbours, so a search by that
// prefix passes over it.
const ParameterIDRecord PRACH_Preamble_Received_Target_Power{"PRACH_Preamble_Received_Target_Power", 1000};
const ParameterIDRecord NR5G_PRACH_Test_Point{"NR5G_PRACH_Test_Point", 1000};
// An absolute power, hence dBm; the deltas below are differences of powers, hence dB. The seven
// fields are needed for error code 586.
const ParameterIDRecord NR5G_AvgTxPwr_SelfTest{
    "NR5G_AvgTxPwr_SelfTest", "Tx Power_SelfTest", "dBm", 0, 586, nullptr, 10};
// The key has a space before "Delta" and says AvgTxPwr, while NR5G_AvgTxPower_Delta below has an
// underscore and AvgTxPower. Unlike the two EVM deltas, these two do not share a key.
const ParameterIDRecord NR5G_AvgTxPwr_Delta{"NR5G_AvgTxPwr Delta", "Tx Power Delta", "dB"};
// Same key as NR5G_AvgTxPwr_SelfTest, but with flag 1 in place of 586 and the wrapped display
// name.
const ParameterIDRecord NR5G_AvgTxPwr_SelfTest_2{"NR5G_AvgTxPwr_SelfTest", "_Tx Power_SelfTest_", "dBm"};
const ParameterIDRecord NR5G_AvgTxPower_Delta{"NR5G_AvgTxPower_Delta", "_Tx Power Delta_", "dB"};
const ParameterIDRecord NR5G_TxError_SelfTest{"NR5G_TxError_SelfTest", "Tx Error SelfTest", "dB"};
// Differs from the record above in both texts: the key has spaces for underscores, and the display
// name has underscores for spaces.
const ParameterIDRecord NR5G_TxError_SelfTest_2{"NR5G TxError SelfTest", "Tx_Error_SelfTest", "dB"};

// Measurement enables and ACLR limits (6)
const ParameterIDRecord NR5G_TxmeasEnable{"NR5G_TxmeasEnable", 1000};
const ParameterIDRecord NR5G_aclrmeas_enable{"NR5G_aclrmeas_enable", 1000};
const ParameterIDRecord NR5G_logNoiseFloorEnable{"NR5G_logNoiseFloorEnable", 1000};
// The limits take the parameter form, so each is displayed under its key and at level 1000.
const ParameterIDRecord NR5G_ACLR1Max{"NR5G_ACLR1Max", 1000};
const ParameterIDRecord NR5G_ACLR_UTRA1Max{"NR5G_ACLR_UTRA1Max", 1000};
const ParameterIDRecord NR5G_ACLR_UTRA2Max{"NR5G_ACLR_UTRA2Max", 1000};

}  // namespace AlgorithmIDs::NR5G

namespace AlgorithmIDs::NR5G::Catalogue {
namespace {

// Each row gives the C++ name as text, a view of one record (address and count 1) and false, the
// value used for single records. The name is not the key: row "NR5G_TxMod_AvgEVM_SelfTest_2" leads
// to a record whose key is "NR5G_TxMod_AvgEVM_SelfTest". This keeps the rows distinct where keys
// repeat. The table can be constexpr because it stores only addresses of objects with static
// storage, not their contents.
constexpr Entry kGroup0[] = {
    {"NR5G_TxMod_AvgEVM_SelfTest", {&NR5G_TxMod_AvgEVM_SelfTest, 1}, false},
    {"NR5G_TxMod_AvgEVM_SelfTest_2", {&NR5G_TxMod_AvgEVM_SelfTest_2, 1}, false},
    {"NR5G_TxMod_AvgEVM_Delta", {&NR5G_TxMod_AvgEVM_Delta, 1}, false},
    {"NR5G_TxMod_AvgEVM_Delta_2", {&NR5G_TxMod_AvgEVM_Delta_2, 1}, false},
    {"NR5G_TxMod_Spec_Flat_R1_SelfTest", {&NR5G_TxMod_Spec_Flat_R1_SelfTest, 1}, false},
    {"NR5G_TxMod_Spec_Flat_R1_SelfTest_2", {&NR5G_TxMod_Spec_Flat_R1_SelfTest_2, 1}, false},
    {"NR5G_TxMod_Spec_Flat_R2_SelfTest", {&NR5G_TxMod_Spec_Flat_R2_SelfTest, 1}, false},
    {"NR5G_TxMod_Spec_Flat_R2_SelfTest_2", {&NR5G_TxMod_Spec_Flat_R2_SelfTest_2, 1}, false},
    {"NR5G_TxMod_Spec_Flat_R12_SelfTest", {&NR5G_TxMod_Spec_Flat_R12_SelfTest, 1}, false},
    {"NR5G_TxMod_Spec_Flat_R12_SelfTest_2", {&NR5G_TxMod_Spec_Flat_R12_SelfTest_2, 1}, false},
    {"NR5G_TxMod_Spec_Flat_R21_SelfTest", {&NR5G_TxMod_Spec_Flat_R21_SelfTest, 1}, false},
    {"NR5G_TxMod_Spec_Flat_R21_SelfTest_2", {&NR5G_TxMod_Spec_Flat_R21_SelfTest_2, 1}, false},
    {"NR5G_TxMod_AvgSF_R1_Delta", {&NR5G_TxMod_AvgSF_R1_Delta, 1}, false},
    {"NR5G_TxMod_AvgSF_R2_Delta", {&NR5G_TxMod_AvgSF_R2_Delta, 1}, false},
    {"NR5G_TxMod_AvgSF_R12_Delta", {&NR5G_TxMod_AvgSF_R12_Delta, 1}, false},
    {"NR5G_TxMod_AvgSF_R21_Delta", {&NR5G_TxMod_AvgSF_R21_Delta, 1}, false},
    {"NR5G_TxMod_AvgSF_R1_Delta_2", {&NR5G_TxMod_AvgSF_R1_Delta_2, 1}, false},
    {"NR5G_TxMod_AvgSF_R2_Delta_2", {&NR5G_TxMod_AvgSF_R2_Delta_2, 1}, false},
    {"NR5G_TxMod_AvgSF_R12_Delta_2", {&NR5G_TxMod_AvgSF_R12_Delta_2, 1}, false},
    {"NR5G_TxMod_AvgSF_R21_Delta_2", {&NR5G_TxMod_AvgSF_R21_Delta_2, 1}, false},
    {"R12_Extreme_SelfTest", {&R12_Extreme_SelfTest, 1}, false},
    {"R21_Extreme_SelfTest", {&R21_Extreme_SelfTest, 1}, false},
    {"R12_Extreme_SelfTest_2", {&R12_Extreme_SelfTest_2, 1}, false},
    {"R21_Extreme_SelfTest_2", {&R21_Extreme_SelfTest_2, 1}, false},
    {"MaxR1minusMinR2_SelfTest", {&MaxR1minusMinR2_SelfTest, 1}, false},
    {"MaxR2minusMinR1_SelfTest", {&MaxR2minusMinR1_SelfTest, 1}, false},
    {"MaxR1minusMinR2_SelfTest_2", {&MaxR1minusMinR2_SelfTest_2, 1}, false},
    {"MaxR2minusMinR1_SelfTest_2", {&MaxR2minusMinR1_SelfTest_2, 1}, false},
    {"MaxPeakR1_SelfTest", {&MaxPeakR1_SelfTest, 1}, false},
    {"MaxPeakR2_SelfTest", {&MaxPeakR2_SelfTest, 1}, false},
    {"MaxPeakR1_SelfTest_2", {&MaxPeakR1_SelfTest_2, 1}, false},
    {"MaxPeakR2_SelfTest_2", {&MaxPeakR2_SelfTest_2, 1}, false},
};

// The 14 rows follow the second block of definitions above in order. A new record needs a
// definition there and a row here, since nothing links the two automatically.
constexpr Entry kGroup1[] = {
    {"NR5G_EnableOBW", {&NR5G_EnableOBW, 1}, false},
    {"NR5G_PRACH_EVMLim", {&NR5G_PRACH_EVMLim, 1}, false},
    {"NR5G_PRACH_EVM_Enable", {&NR5G_PRACH_EVM_Enable, 1}, false},
    {"NR5G_PRACH_EVM", {&NR5G_PRACH_EVM, 1}, false},
    {"NR5G_PRACH_Preamble_Format", {&NR5G_PRACH_Preamble_Format, 1}, false},
    {"NR5G_PRACH_Configuration_Index", {&NR5G_PRACH_Configuration_Index, 1}, false},
    {"PRACH_Preamble_Received_Target_Power", {&PRACH_Preamble_Received_Target_Power, 1}, false},
    {"NR5G_PRACH_Test_Point", {&NR5G_PRACH_Test_Point, 1}, false},
    {"NR5G_AvgTxPwr_SelfTest", {&NR5G_AvgTxPwr_SelfTest, 1}, false},
    {"NR5G_AvgTxPwr_Delta", {&NR5G_AvgTxPwr_Delta, 1}, false},
    {"NR5G_AvgTxPwr_SelfTest_2", {&NR5G_AvgTxPwr_SelfTest_2, 1}, false},
    {"NR5G_AvgTxPower_Delta", {&NR5G_AvgTxPower_Delta, 1}, false},
    {"NR5G_TxError_SelfTest", {&NR5G_TxError_SelfTest, 1}, false},
    {"NR5G_TxError_SelfTest_2", {&NR5G_TxError_SelfTest_2, 1}, false},
};

// Text and address are typed separately in each row, so renaming a record breaks the build at the
// address but leaves the old text unnoticed.
constexpr Entry kGroup2[] = {
    {"NR5G_TxmeasEnable", {&NR5G_TxmeasEnable, 1}, false},
    {"NR5G_aclrmeas_enable", {&NR5G_aclrmeas_enable, 1}, false},
    {"NR5G_logNoiseFloorEnable", {&NR5G_logNoiseFloorEnable, 1}, false},
    {"NR5G_ACLR1Max", {&NR5G_ACLR1Max, 1}, false},
    {"NR5G_ACLR_UTRA1Max", {&NR5G_ACLR_UTRA1Max, 1}, false},
    {"NR5G_ACLR_UTRA2Max", {&NR5G_ACLR_UTRA2Max, 1}, false},
};

// Each title repeats the heading comment of its block of definitions, without the count. The group
// arrays are passed whole, so their lengths come from the arrays and adding a row needs no change
// here.
constexpr Group kGroups[] = {
    {"Self-test values and deltas of EVM and spectral flatness", kGroup0},
    {"Occupied-bandwidth enable, PRACH, handset transmit power and transmit error", kGroup1},
    {"Measurement enables and ACLR limits", kGroup2},
};

}  // namespace

// constinit makes the compiler reject any initialiser that would need to run at start-up, so the
// table is complete before dynamic initialisation begins in any file. That covers the table and
// its rows, not the records they point to.
constinit const Table TxSelfTest{"Transmit self-test, delta and measurement-control descriptors", kGroups};

}  // namespace AlgorithmIDs::NR5G::Catalogue
