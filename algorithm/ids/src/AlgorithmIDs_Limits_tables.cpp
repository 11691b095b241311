// Modulation, delta, VSWR and scheduling limit descriptors: the table, in the order the library builds it.

#include "AlgorithmIDs_Limits.h"

#include "AlgorithmFormatters.h"
#include "AlgorithmIDsCatalogue.h"

namespace AlgorithmIDs {

// Fields: key, display name, unit, level (the scale), flag (the error code),
// formatter, radix. Three forms: {key, 1000} a parameter named by its key (display
// name = key, no unit, flag 1, no formatter, radix 10, level 1000); {key, display
// name[, unit[, formatter]]} a result (level 0, flag 1, radix 10); all seven
// fields where a record has level 1000 and a display name, unit or formatter of
// its own.

// Delta and feedback-receiver power limits (8)
const ParameterIDRecord NR5G_TxPowerDeltaMinLimit{"NR5G_TxPowerDeltaMinLimit", 1000};
// Minimum and maximum are two independent records. Nothing here ties them together or checks that
// one lies below the other; the values are not in this table at all, only the descriptions.
const ParameterIDRecord NR5G_TxPowerDeltaMaxLimit{"NR5G_TxPowerDeltaMaxLimit", 1000};
const ParameterIDRecord NR5G_AVGEVMDeltaMinLimit{"NR5G_AVGEVMDeltaMinLimit", 1000};
const ParameterIDRecord NR5G_AVGEVMDeltaMaxLimit{"NR5G_AVGEVMDeltaMaxLimit", 1000};
// The maximum comes before the minimum here, the reverse of the two pairs above. Code that walks
// the table must therefore tell the bounds apart by name and not by assuming that the minimum
// comes first.
const ParameterIDRecord NR5G_SpecFlatnessDeltaMaxLimit{"NR5G_SpecFlatnessDeltaMaxLimit", 1000};
// The identifier, the key and the catalogue name all use this exact spelling. Text that refers to
// the record has to match it letter for letter, and a change to one of the three alone would leave
// them disagreeing.
const ParameterIDRecord NR5G_SpecFlatnessDeltsMinLimit{"NR5G_SpecFlatnessDeltsMinLimit", 1000};
const ParameterIDRecord NR5G_FBRx_TxPowerLimit{"NR5G_FBRx_TxPowerLimit", 1000};
// Like NR5G_FBRx_TxPowerLimit above, a single limit with neither Min nor Max in its name. The two
// keys also place the underscore before "Limit" differently, so one cannot be built from the other
// by inserting SFL.
const ParameterIDRecord NR5G_FBRx_SFL_TxPower_Limit{"NR5G_FBRx_SFL_TxPower_Limit", 1000};

// Modulation limits and enables (21)
const ParameterIDRecord NR5G_OtherPolPower{"NR5G_OtherPolPower", 1000};
// One record under a plural name: the catalogue lists it with count 1, so it is not an array and
// cannot be indexed. The table records no unit for it either, as the parameter form has no slot
// for one.
const ParameterIDRecord NR5G_FreqErrLims{"NR5G_FreqErrLims", 1000};
const ParameterIDRecord NR5G_EVMLim{"NR5G_EVMLim", 1000};
const ParameterIDRecord NR5G_SymClkErrLim{"NR5G_SymClkErrLim", 1000};
// The key is compared as text, so its lower-case "txqualmeas_enable" matters. The enables that
// follow put "Enable" straight after NR5G_ instead, so a key cannot be derived from a
// measurement's name by one fixed pattern.
const ParameterIDRecord NR5G_txqualmeas_enable{"NR5G_txqualmeas_enable", 1000};
// An enable and its limits are joined by name only. This one goes with the three NR5G_IBE_ margin
// limits further down, and switching it has no effect on those records, which are constants.
const ParameterIDRecord NR5G_EnableIBE{"NR5G_EnableIBE", 1000};
const ParameterIDRecord NR5G_EnableSymbolClockError{"NR5G_EnableSymbolClockError", 1000};
const ParameterIDRecord NR5G_EnableOriginOffset{"NR5G_EnableOriginOffset", 1000};
const ParameterIDRecord NR5G_EnableFrequencyError{"NR5G_EnableFrequencyError", 1000};
const ParameterIDRecord NR5G_EnableEVM{"NR5G_EnableEVM", 1000};
const ParameterIDRecord NR5G_EnableVSWR{"NR5G_EnableVSWR", 1000};
const ParameterIDRecord NR5G_EnableSpecFlat{"NR5G_EnableSpecFlat", 1000};
// R1 and R2 have a maximum each and no minimum record. Code that expects each limit to come as a
// Min and Max pair would find no partner here.
const ParameterIDRecord NR5G_SpecFlat_R1_MaxLim{"NR5G_SpecFlat_R1_MaxLim", 1000};
const ParameterIDRecord NR5G_SpecFlat_R2_MaxLim{"NR5G_SpecFlat_R2_MaxLim", 1000};
// The three IBE margins are the opposite case: each has a minimum and no maximum. They are
// separate records, so a new margin kind needs its own definition and its own catalogue entry.
const ParameterIDRecord NR5G_IBE_GenMargin_MinLim{"NR5G_IBE_GenMargin_MinLim", 1000};
const ParameterIDRecord NR5G_IBE_ImgMargin_MinLim{"NR5G_IBE_ImgMargin_MinLim", 1000};
const ParameterIDRecord NR5G_IBE_LkgMargin_MinLim{"NR5G_IBE_LkgMargin_MinLim", 1000};
const ParameterIDRecord NR5G_EnableAutoDemod{"NR5G_EnableAutoDemod", 1000};
// The text in second place makes this a result with level 0, unlike its parameter neighbours at
// 1000. Code that selects records by level 1000 will pass over it. A parameter with its own label
// would need the seven-field form.
const ParameterIDRecord NR5G_Custom_Demod_Setup_File{"NR5G_Custom_Demod_Setup_File",
                                                     "Setup File Used for Demod"};
const ParameterIDRecord NR5G_4GAnchorCallUlPower{"NR5G_4GAnchorCallUlPower", 1000};
// The second of the two results in this table, again with level 0. The label speaks of a test ID
// while the key says Enable, so whoever reads a report and whoever searches by key see quite
// different words.
const ParameterIDRecord NR5G_Enable_PUCCH_EVM{"NR5G_Enable_PUCCH_EVM", "PUCCH EVM Test ID"};

// Scheduling (7)
const ParameterIDRecord NR5G_SetScheduling_UL_SMAP{"NR5G_SetScheduling_UL_SMAP", 1000};
// Uplink and downlink have a record each, with keys that differ in one letter, UL against DL.
// Since a parameter's display name is its key, that letter is also the only difference a user
// sees.
const ParameterIDRecord NR5G_SetScheduling_DL_SMAP{"NR5G_SetScheduling_DL_SMAP", 1000};
const ParameterIDRecord NR5G_SetScheduling_PUSCH_Type{"NR5G_SetScheduling_PUSCH_Type", 1000};
const ParameterIDRecord NR5G_SetScheduling_Index{"NR5G_SetScheduling_Index", 1000};
// Start and length are described separately, and no end position is recorded. Any check that the
// two fit together has to be made by the code that reads the values, as the descriptors hold no
// ranges.
const ParameterIDRecord NR5G_SetScheduling_PUSCH_Start{"NR5G_SetScheduling_PUSCH_Start", 1000};
const ParameterIDRecord NR5G_SetScheduling_PUSCH_Length{"NR5G_SetScheduling_PUSCH_Length", 1000};
const ParameterIDRecord NR5G_SetScheduling_PUSCH_K2{"NR5G_SetScheduling_PUSCH_K2", 1000};

// VSWR (17)
const ParameterIDRecord NR5G_FBRx_VSWR_TxPower_Limit{"NR5G_FBRx_VSWR_TxPower_Limit", 1000};
// The maximum precedes the minimum for each quantity from here on, the reverse of the power delta
// pair at the top. The catalogue repeats this order, so swapping a pair here alone would make the
// two lists differ.
const ParameterIDRecord NR5G_VSWR_ReflPower_MaxLim{"NR5G_VSWR_ReflPower_MaxLim", 1000};
const ParameterIDRecord NR5G_VSWR_ReflPower_MinLim{"NR5G_VSWR_ReflPower_MinLim", 1000};
const ParameterIDRecord NR5G_VSWR_IncPower_MaxLim{"NR5G_VSWR_IncPower_MaxLim", 1000};
const ParameterIDRecord NR5G_VSWR_IncPower_MinLim{"NR5G_VSWR_IncPower_MinLim", 1000};
const ParameterIDRecord NR5G_VSWR_Phase_MaxLim{"NR5G_VSWR_Phase_MaxLim", 1000};
const ParameterIDRecord NR5G_VSWR_Phase_MinLim{"NR5G_VSWR_Phase_MinLim", 1000};
const ParameterIDRecord NR5G_VSWR_Mag_MaxLim{"NR5G_VSWR_Mag_MaxLim", 1000};
const ParameterIDRecord NR5G_VSWR_Mag_MinLim{"NR5G_VSWR_Mag_MinLim", 1000};
const ParameterIDRecord NR5G_VSWR_RL_MaxLim{"NR5G_VSWR_RL_MaxLim", 1000};
const ParameterIDRecord NR5G_VSWR_RL_MinLim{"NR5G_VSWR_RL_MinLim", 1000};
// Two kinds of bound sit side by side: this pair is for the Legacy quantity itself and the
// Delta_from_Legacy pair below is for a difference from it. Their keys share the word Legacy, so a
// search for part of a key finds all four.
const ParameterIDRecord NR5G_VSWR_Legacy_MaxLim{"NR5G_VSWR_Legacy_MaxLim", 1000};
const ParameterIDRecord NR5G_VSWR_Legacy_MinLim{"NR5G_VSWR_Legacy_MinLim", 1000};
const ParameterIDRecord NR5G_VSWR_Delta_from_Legacy_MaxLim{"NR5G_VSWR_Delta_from_Legacy_MaxLim", 1000};
const ParameterIDRecord NR5G_VSWR_Delta_from_Legacy_MinLim{"NR5G_VSWR_Delta_from_Legacy_MinLim", 1000};
// Has no MinLim partner, unlike the quantities above it. A loop that derives the minimum's key by
// replacing "MaxLim" would ask for a key that this table does not define.
const ParameterIDRecord NR5G_VSWR_FWD_LSE_MaxLim{"NR5G_VSWR_FWD_LSE_MaxLim", 1000};
// Closes the section as a mode and not a limit, yet has the same form and level 1000 as the
// limits. Neither level nor group separates the two kinds; only the name does.
const ParameterIDRecord NR5G_VSWR_Meas_Mode{"NR5G_VSWR_Meas_Mode", 1000};

}  // namespace AlgorithmIDs

namespace AlgorithmIDs::Catalogue {
namespace {

// The anonymous namespace gives kGroup0 internal linkage, which is why each table source can reuse
// the same short names without a clash at link time. All entries in this table describe single
// records, hence the count 1 and the flag false throughout.
constexpr Entry kGroup0[] = {
    {"NR5G_TxPowerDeltaMinLimit", {&NR5G_TxPowerDeltaMinLimit, 1}, false},
    {"NR5G_TxPowerDeltaMaxLimit", {&NR5G_TxPowerDeltaMaxLimit, 1}, false},
    {"NR5G_AVGEVMDeltaMinLimit", {&NR5G_AVGEVMDeltaMinLimit, 1}, false},
    {"NR5G_AVGEVMDeltaMaxLimit", {&NR5G_AVGEVMDeltaMaxLimit, 1}, false},
    {"NR5G_SpecFlatnessDeltaMaxLimit", {&NR5G_SpecFlatnessDeltaMaxLimit, 1}, false},
    {"NR5G_SpecFlatnessDeltsMinLimit", {&NR5G_SpecFlatnessDeltsMinLimit, 1}, false},
    {"NR5G_FBRx_TxPowerLimit", {&NR5G_FBRx_TxPowerLimit, 1}, false},
    {"NR5G_FBRx_SFL_TxPower_Limit", {&NR5G_FBRx_SFL_TxPower_Limit, 1}, false},
};

// Holds the two level 0 records of this table, NR5G_Custom_Demod_Setup_File and
// NR5G_Enable_PUCCH_EVM, among 19 at level 1000. The entry does not show that difference; a reader
// has to follow the pointer to the record.
constexpr Entry kGroup1[] = {
    {"NR5G_OtherPolPower", {&NR5G_OtherPolPower, 1}, false},
    {"NR5G_FreqErrLims", {&NR5G_FreqErrLims, 1}, false},
    {"NR5G_EVMLim", {&NR5G_EVMLim, 1}, false},
    {"NR5G_SymClkErrLim", {&NR5G_SymClkErrLim, 1}, false},
    {"NR5G_txqualmeas_enable", {&NR5G_txqualmeas_enable, 1}, false},
    {"NR5G_EnableIBE", {&NR5G_EnableIBE, 1}, false},
    {"NR5G_EnableSymbolClockError", {&NR5G_EnableSymbolClockError, 1}, false},
    {"NR5G_EnableOriginOffset", {&NR5G_EnableOriginOffset, 1}, false},
    {"NR5G_EnableFrequencyError", {&NR5G_EnableFrequencyError, 1}, false},
    {"NR5G_EnableEVM", {&NR5G_EnableEVM, 1}, false},
    {"NR5G_EnableVSWR", {&NR5G_EnableVSWR, 1}, false},
    {"NR5G_EnableSpecFlat", {&NR5G_EnableSpecFlat, 1}, false},
    {"NR5G_SpecFlat_R1_MaxLim", {&NR5G_SpecFlat_R1_MaxLim, 1}, false},
    {"NR5G_SpecFlat_R2_MaxLim", {&NR5G_SpecFlat_R2_MaxLim, 1}, false},
    {"NR5G_IBE_GenMargin_MinLim", {&NR5G_IBE_GenMargin_MinLim, 1}, false},
    {"NR5G_IBE_ImgMargin_MinLim", {&NR5G_IBE_ImgMargin_MinLim, 1}, false},
    {"NR5G_IBE_LkgMargin_MinLim", {&NR5G_IBE_LkgMargin_MinLim, 1}, false},
    {"NR5G_EnableAutoDemod", {&NR5G_EnableAutoDemod, 1}, false},
    {"NR5G_Custom_Demod_Setup_File", {&NR5G_Custom_Demod_Setup_File, 1}, false},
    {"NR5G_4GAnchorCallUlPower", {&NR5G_4GAnchorCallUlPower, 1}, false},
    {"NR5G_Enable_PUCCH_EVM", {&NR5G_Enable_PUCCH_EVM, 1}, false},
};

// The pointer and the name in an entry are written independently. Copying a line and changing only
// the name would compile and list one record under another's name, so both have to be edited
// together.
constexpr Entry kGroup2[] = {
    {"NR5G_SetScheduling_UL_SMAP", {&NR5G_SetScheduling_UL_SMAP, 1}, false},
    {"NR5G_SetScheduling_DL_SMAP", {&NR5G_SetScheduling_DL_SMAP, 1}, false},
    {"NR5G_SetScheduling_PUSCH_Type", {&NR5G_SetScheduling_PUSCH_Type, 1}, false},
    {"NR5G_SetScheduling_Index", {&NR5G_SetScheduling_Index, 1}, false},
    {"NR5G_SetScheduling_PUSCH_Start", {&NR5G_SetScheduling_PUSCH_Start, 1}, false},
    {"NR5G_SetScheduling_PUSCH_Length", {&NR5G_SetScheduling_PUSCH_Length, 1}, false},
    {"NR5G_SetScheduling_PUSCH_K2", {&NR5G_SetScheduling_PUSCH_K2, 1}, false},
};

// With 17 entries this matches the count in the section heading above, which is a hand-kept
// comment. The compiler sizes the array from its initialisers, so an added entry changes the real
// length but not that number.
constexpr Entry kGroup3[] = {
    {"NR5G_FBRx_VSWR_TxPower_Limit", {&NR5G_FBRx_VSWR_TxPower_Limit, 1}, false},
    {"NR5G_VSWR_ReflPower_MaxLim", {&NR5G_VSWR_ReflPower_MaxLim, 1}, false},
    {"NR5G_VSWR_ReflPower_MinLim", {&NR5G_VSWR_ReflPower_MinLim, 1}, false},
    {"NR5G_VSWR_IncPower_MaxLim", {&NR5G_VSWR_IncPower_MaxLim, 1}, false},
    {"NR5G_VSWR_IncPower_MinLim", {&NR5G_VSWR_IncPower_MinLim, 1}, false},
    {"NR5G_VSWR_Phase_MaxLim", {&NR5G_VSWR_Phase_MaxLim, 1}, false},
    {"NR5G_VSWR_Phase_MinLim", {&NR5G_VSWR_Phase_MinLim, 1}, false},
    {"NR5G_VSWR_Mag_MaxLim", {&NR5G_VSWR_Mag_MaxLim, 1}, false},
    {"NR5G_VSWR_Mag_MinLim", {&NR5G_VSWR_Mag_MinLim, 1}, false},
    {"NR5G_VSWR_RL_MaxLim", {&NR5G_VSWR_RL_MaxLim, 1}, false},
    {"NR5G_VSWR_RL_MinLim", {&NR5G_VSWR_RL_MinLim, 1}, false},
    {"NR5G_VSWR_Legacy_MaxLim", {&NR5G_VSWR_Legacy_MaxLim, 1}, false},
    {"NR5G_VSWR_Legacy_MinLim", {&NR5G_VSWR_Legacy_MinLim, 1}, false},
    {"NR5G_VSWR_Delta_from_Legacy_MaxLim", {&NR5G_VSWR_Delta_from_Legacy_MaxLim, 1}, false},
    {"NR5G_VSWR_Delta_from_Legacy_MinLim", {&NR5G_VSWR_Delta_from_Legacy_MinLim, 1}, false},
    {"NR5G_VSWR_FWD_LSE_MaxLim", {&NR5G_VSWR_FWD_LSE_MaxLim, 1}, false},
    {"NR5G_VSWR_Meas_Mode", {&NR5G_VSWR_Meas_Mode, 1}, false},
};

// Group order is the order in which a walk of the table meets the records: 8, then 21, 7 and 17,
// which makes 53. The titles are plain text with no link to the contents, so moving a record to
// another group means moving its entry, and its definition to keep both in step.
constexpr Group kGroups[] = {
    {"Delta and feedback-receiver power limits", kGroup0},
    {"Modulation limits and enables", kGroup1},
    {"Scheduling", kGroup2},
    {"VSWR", kGroup3},
};

}  // namespace

// The table refers to kGroups and does not hold the records themselves. Although kGroups is
// private to this source file, its storage lasts for the whole run, so other code can follow the
// table to it. constinit turns any later change that would need run-time initialisation into a
// compile error.
constinit const Table Limits{"Modulation, delta, VSWR and scheduling limit descriptors", kGroups};

}  // namespace AlgorithmIDs::Catalogue
