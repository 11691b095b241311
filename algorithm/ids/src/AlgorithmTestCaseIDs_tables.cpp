// Test-case identifiers: the table, in the order the library builds it.

#include "AlgorithmTestCaseIDs.h"

#include "AlgorithmIDsCatalogue.h"

namespace AlgorithmIDs::TestCases {

// Fields: name, display name (the name unless given), test number; extra is 0.

// NR5G handset tests (49)
const TestIDRecord NR5G_InitBSE{"NR5G_InitBSE", 10105};
// Numbers are written out per record, not derived from position. From 10105 they rise by one per
// record to 10141 at NR5G_OOBBlockingSearch; NR5G_TxPerSymbolPower and the two self-test records
// stand between without using up a number of that run.
const TestIDRecord NR5G_RFCalVerification{"NR5G_RFCalVerification", 10106};
const TestIDRecord NR5G_AddCarrier{"NR5G_AddCarrier", 10107};
const TestIDRecord NR5G_AddAggregatedCarrier{"NR5G_AddAggregatedCarrier", 10108};
const TestIDRecord NR5G_TxPower{"NR5G_TxPower", 10109};
// The named constant fills the number field, so the records on either side stay consecutive at
// 10109 and 10110. The record is still listed in kTestCases, so code that walks the list by number
// has to expect this value.
const TestIDRecord NR5G_TxPerSymbolPower{"NR5G_TxPerSymbolPower", TestIDRecord::NO_TEST_NUMBER};
const TestIDRecord NR5G_MeasureAll{"NR5G_MeasureAll", 10110};
const TestIDRecord NR5G_TxMod{"NR5G_TxMod", 10111};
const TestIDRecord NR5G_TxACLR{"NR5G_TxACLR", 10112};
const TestIDRecord NR5G_StartCall{"NR5G_StartCall", 10113};
const TestIDRecord NR5G_TxOBW{"NR5G_TxOBW", 10114};
const TestIDRecord NR5G_TxSEM{"NR5G_TxSEM", 10115};
const TestIDRecord NR5G_EstimatedSensitivity{"NR5G_EstimatedSensitivity", 10116};
const TestIDRecord NR5G_EndCall{"NR5G_EndCall", 10117};
const TestIDRecord NR5G_SNR{"NR5G_SNR", 10118};
const TestIDRecord NR5G_BLER{"NR5G_BLER", 10119};
const TestIDRecord NR5G_Spurious_Emissions{"NR5G_Spurious_Emissions", 10120};
const TestIDRecord NR5G_MaxPower{"NR5G_MaxPower", 10121};
// Shares its name string with NR5G_MaxPower, so the name alone does not identify a record: a
// search by name matches both, and only the display name and the number (10121 against 110123)
// tell them apart. The display name is given explicitly because the default would repeat the name.
const TestIDRecord NR5G_MaxPower_2{"NR5G_MaxPower", "NR5G_MaxPower (self-test)", 110123};
const TestIDRecord NR5G_MinPower{"NR5G_MinPower", 10122};
// Same pattern as NR5G_MaxPower_2: the name string matches NR5G_MinPower, while the display name
// and the number 110122 differ.
const TestIDRecord NR5G_MinPower_2{"NR5G_MinPower", "NR5G_MinPower (self-test)", 110122};
const TestIDRecord NR5G_Handover{"NR5G_Handover", 10123};
const TestIDRecord NR5G_BeamDataProcessing{"NR5G_BeamDataProcessing", 10124};
const TestIDRecord NR5G_Sensitivity_Search{"NR5G_Sensitivity_Search", 10125};
const TestIDRecord NR5G_BeamSweep{"NR5G_BeamSweep", 10126};
const TestIDRecord NR5G_Sensitivity{"NR5G_Sensitivity", 10127};
const TestIDRecord NR5G_GeneralOnOffMask{"NR5G_GeneralOnOffMask", 10128};
const TestIDRecord NR5G_ACS{"NR5G_ACS", 10129};
const TestIDRecord NR5G_ACSSearch{"NR5G_ACSSearch", 10130};
const TestIDRecord NR5G_InbandBlocking{"NR5G_InbandBlocking", 10131};
const TestIDRecord NR5G_InbandBlockingSearch{"NR5G_InbandBlockingSearch", 10132};
const TestIDRecord NR5G_PRACHOnOffMask{"NR5G_PRACHOnOffMask", 10133};
const TestIDRecord NR5G_AbsolutePower{"NR5G_AbsolutePower", 10134};
const TestIDRecord NR5G_PRACHQuality{"NR5G_PRACHQuality", 10135};
const TestIDRecord NR5G_AggregatePower{"NR5G_AggregatePower", 10136};
const TestIDRecord NR5G_TxIntermod{"NR5G_TxIntermod", 10137};
const TestIDRecord NR5G_RxIntermod{"NR5G_RxIntermod", 10138};
const TestIDRecord NR5G_RxIntermodSearch{"NR5G_RxIntermodSearch", 10139};
const TestIDRecord NR5G_OOBBlocking{"NR5G_OOBBlocking", 10140};
const TestIDRecord NR5G_OOBBlockingSearch{"NR5G_OOBBlockingSearch", 10141};
// The consecutive run ends at 10141. From here the numbers have gaps (10148, 10149, 10155, 10158,
// then 10160 to 10164), so neither a list index nor the previous record gives the next number.
const TestIDRecord NR5G_Set4GAnchorCallUlPower{"NR5G_Set4GAnchorCallUlPower", 10148};
const TestIDRecord NR5G_SetSchedulingProfile{"NR5G_SetSchedulingProfile", 10149};
const TestIDRecord NR5G_SRSOnOffMask{"NR5G_SRSOnOffMask", 10155};
const TestIDRecord NR5G_RelativePower{"NR5G_RelativePower", 10158};
const TestIDRecord NR5G_UniversalBeamLock{"NR5G_UniversalBeamLock", 10160};
const TestIDRecord NR5G_Max_IP_Level{"NR5G_Max_IP_Level", 10161};
const TestIDRecord NR5G_MPE_Sensor{"NR5G_MPE_Sensor", 10162};
const TestIDRecord NR5G_MMW_FactoryTest{"NR5G_MMW_FactoryTest", 10163};
const TestIDRecord NR5G_SelfTest{"NR5G_SelfTest", 10164};

// Base-station tests (26)
const TestIDRecord GNB_InitBS{"GNB_InitBS", 20105};
// Many base-station numbers are the handset number plus 10000, as 20109 here against 10109 for
// NR5G_TxPower. This is no rule to compute with: 20122 is GNB_TxTPDR, while 10122 is
// NR5G_MinPower.
const TestIDRecord GNB_TxPower{"GNB_TxPower", 20109};
const TestIDRecord GNB_MeasureAll{"GNB_MeasureAll", 20110};
const TestIDRecord GNB_TxModulation{"GNB_TxModulation", 20111};
const TestIDRecord GNB_TxACLR{"GNB_TxACLR", 20112};
const TestIDRecord GNB_StartCall{"GNB_StartCall", 20113};
const TestIDRecord GNB_TxOBW{"GNB_TxOBW", 20114};
const TestIDRecord GNB_TxOBUE{"GNB_TxOBUE", 20115};
// 20116 is not used in this group: the numbers go from 20115 to 20117, and the handset test 10116,
// NR5G_EstimatedSensitivity, has no base-station record.
const TestIDRecord GNB_EndCall{"GNB_EndCall", 20117};
const TestIDRecord GNB_Spurious_Emissions{"GNB_Spurious_Emissions", 20120};
const TestIDRecord GNB_MaxPower{"GNB_MaxPower", 20121};
// The numbers are not ascending here: 20124, 20123, 20122, then 20125. GNB_RxStart (20128)
// likewise precedes GNB_RxSensitivity (20127). A binary search by number over the list would
// therefore fail.
const TestIDRecord GNB_TxOnOffPower{"GNB_TxOnOffPower", 20124};
const TestIDRecord GNB_Handover{"GNB_Handover", 20123};
const TestIDRecord GNB_TxTPDR{"GNB_TxTPDR", 20122};
const TestIDRecord GNB_TxTAE{"GNB_TxTAE", 20125};
const TestIDRecord GNB_TxTRP{"GNB_TxTRP", 20126};
const TestIDRecord GNB_RxStart{"GNB_RxStart", 20128};
const TestIDRecord GNB_RxSensitivity{"GNB_RxSensitivity", 20127};
const TestIDRecord GNB_RxACS{"GNB_RxACS", 20129};
const TestIDRecord GNB_RxEnd{"GNB_RxEnd", 20130};
const TestIDRecord GNB_RxInbandBlocking{"GNB_RxInbandBlocking", 20131};
// The handset counterpart by name, NR5G_OOBBlocking, has number 10140, and 10132 belongs to
// NR5G_InbandBlockingSearch, so the last digits do not pair the two groups here.
const TestIDRecord GNB_RxOOBlocking{"GNB_RxOOBlocking", 20132};
const TestIDRecord GNB_RxIntermodulation{"GNB_RxIntermodulation", 20133};
const TestIDRecord GNB_RxInChannelSelectivity{"GNB_RxInChannelSelectivity", 20134};
const TestIDRecord GNB_RxWbRSSI{"GNB_RxWbRSSI", 20135};
const TestIDRecord GNB_TempControl{"GNB_TempControl", 20151};

}  // namespace AlgorithmIDs::TestCases

namespace AlgorithmIDs::Catalogue {
namespace {

using namespace AlgorithmIDs::TestCases;

// Holds the addresses of all 75 records above, in definition order, handset tests first. The
// addresses are compile-time constants, so the array needs no start-up code; the records' own
// initialization is separate from it. The list is kept by hand: a record defined above but not
// added here compiles without complaint and is simply absent from TestCaseList().
constexpr const TestIDRecord* const kTestCases[] = {
    &NR5G_InitBSE,
    &NR5G_RFCalVerification,
    &NR5G_AddCarrier,
    &NR5G_AddAggregatedCarrier,
    &NR5G_TxPower,
    &NR5G_TxPerSymbolPower,
    &NR5G_MeasureAll,
    &NR5G_TxMod,
    &NR5G_TxACLR,
    &NR5G_StartCall,
    &NR5G_TxOBW,
    &NR5G_TxSEM,
    &NR5G_EstimatedSensitivity,
    &NR5G_EndCall,
    &NR5G_SNR,
    &NR5G_BLER,
    &NR5G_Spurious_Emissions,
    &NR5G_MaxPower,
    &NR5G_MaxPower_2,
    &NR5G_MinPower,
    &NR5G_MinPower_2,
    &NR5G_Handover,
    &NR5G_BeamDataProcessing,
    &NR5G_Sensitivity_Search,
    &NR5G_BeamSweep,
    &NR5G_Sensitivity,
    &NR5G_GeneralOnOffMask,
    &NR5G_ACS,
    &NR5G_ACSSearch,
    &NR5G_InbandBlocking,
    &NR5G_InbandBlockingSearch,
    &NR5G_PRACHOnOffMask,
    &NR5G_AbsolutePower,
    &NR5G_PRACHQuality,
    &NR5G_AggregatePower,
    &NR5G_TxIntermod,
    &NR5G_RxIntermod,
    &NR5G_RxIntermodSearch,
    &NR5G_OOBBlocking,
    &NR5G_OOBBlockingSearch,
    &NR5G_Set4GAnchorCallUlPower,
    &NR5G_SetSchedulingProfile,
    &NR5G_SRSOnOffMask,
    &NR5G_RelativePower,
    &NR5G_UniversalBeamLock,
    &NR5G_Max_IP_Level,
    &NR5G_MPE_Sensor,
    &NR5G_MMW_FactoryTest,
    &NR5G_SelfTest,
    &GNB_InitBS,
    &GNB_TxPower,
    &GNB_MeasureAll,
    &GNB_TxModulation,
    &GNB_TxACLR,
    &GNB_StartCall,
    &GNB_TxOBW,
    &GNB_TxOBUE,
    &GNB_EndCall,
    &GNB_Spurious_Emissions,
    &GNB_MaxPower,
    &GNB_TxOnOffPower,
    &GNB_Handover,
    &GNB_TxTPDR,
    &GNB_TxTAE,
    &GNB_TxTRP,
    &GNB_RxStart,
    &GNB_RxSensitivity,
    &GNB_RxACS,
    &GNB_RxEnd,
    &GNB_RxInbandBlocking,
    &GNB_RxOOBlocking,
    &GNB_RxIntermodulation,
    &GNB_RxInChannelSelectivity,
    &GNB_RxWbRSSI,
    &GNB_TempControl,
};

}  // namespace

// Gives a read-only view without copying. The array has static storage, so the span stays valid
// for the whole run and the caller has nothing to free. No element is null, as each is the address
// of a named record.
std::span<const TestIDRecord* const> TestCaseList() {
    // The span takes its length from the array type, so adding an entry to kTestCases needs no
    // change here.
    return kTestCases;
}

}  // namespace AlgorithmIDs::Catalogue
