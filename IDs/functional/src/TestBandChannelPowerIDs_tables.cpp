// Test, band, channel and power identifiers: the table, in declaration order.

#include "TestBandChannelPowerIDs.h"

#include "FunctionalIDsCatalogue.h"
#include "ValueFormatters.h"

namespace FunctionalIDs {

// Fields: key, display name, unit, level, flag, formatter, radix.

// Active test (2)
const ParameterIDRecord ActiveTestID{"ActiveTestID", "ActiveTestID", "", 0, 1, nullptr, 10};
// The key and the display name are separate fields even where they hold the same text, so a label
// can be changed without renaming the key. With nullptr as formatter, the record supplies no
// conversion function of its own.
const ParameterIDRecord ActiveTestID_TreeNodeName{
    "ActiveTestID_TreeNodeName", "ActiveTestID_TreeNodeName", "", 0, 1, nullptr, 10};

// Band and channel of each radio technology (18)
const ParameterIDRecord Band{"Band", "Band", "", 0, 1, FormatBandValue, 10};
// Band records name FormatBandValue, while channel records pass nullptr. A new band record needs
// the formatter too, or its value would be presented differently from the other bands. Band2 has
// no matching second channel record here.
const ParameterIDRecord Band2{"Band2", "Band2", "", 0, 1, FormatBandValue, 10};
const ParameterIDRecord Channel{"Channel", "Channel", "", 0, 1, nullptr, 10};
const ParameterIDRecord CDMA_Band{"CDMA Band", "CDMA Band", "", 0, 1, FormatBandValue, 10};
const ParameterIDRecord CDMA_Channel{"CDMA Channel", "CDMA Channel", "", 0, 1, nullptr, 10};
const ParameterIDRecord HDR_Band{"HDR Band", "HDR Band", "", 0, 1, FormatBandValue, 10};
const ParameterIDRecord HDR_Channel{"HDR Channel", "HDR Channel", "", 0, 1, nullptr, 10};
const ParameterIDRecord LTE_Band{"LTE Band", "LTE Band", "", 0, 1, FormatBandValue, 10};
const ParameterIDRecord LTE_Channel{"LTE Channel", "LTE Channel", "", 0, 1, nullptr, 10};
// This switch sits between the LTE and NR5G pairs, so the section is not a strict run of band and
// channel pairs. Code must not step through it two at a time.
const ParameterIDRecord Enable_CATM1{"Enable CATM1", "Enable CATM1", "", 0, 1, nullptr, 10};
const ParameterIDRecord NR5G_Band{"NR5G Band", "NR5G Band", "", 0, 1, FormatBandValue, 10};
const ParameterIDRecord NR5G_Channel{"NR5G Channel", "NR5G Channel", "", 0, 1, nullptr, 10};
const ParameterIDRecord GSM_Band{"GSM Band", "GSM Band", "", 0, 1, FormatBandValue, 10};
const ParameterIDRecord GSM_Channel{"GSM Channel", "GSM Channel", "", 0, 1, nullptr, 10};
const ParameterIDRecord WCDMA_Band{"WCDMA Band", "WCDMA Band", "", 0, 1, FormatBandValue, 10};
const ParameterIDRecord WCDMA_Channel{"WCDMA Channel", "WCDMA Channel", "", 0, 1, nullptr, 10};
const ParameterIDRecord TDSCDMA_Band{"TDSCDMA Band", "TDSCDMA Band", "", 0, 1, FormatBandValue, 10};
const ParameterIDRecord TDSCDMA_Channel{"TDSCDMA Channel", "TDSCDMA Channel", "", 0, 1, nullptr, 10};

// WCDMA inner-loop power control (4)
const ParameterIDRecord WCDMA_ILPC_exc_count{
    "WCDMA ILPC exc count", "WCDMA ILPC exc count", "", 0, 1, nullptr, 10};
// This key has underscores, while the count key before it has spaces. Both styles are part of the
// text that identifies the parameter.
const ParameterIDRecord WCDMA_ILPC_SubStep{"WCDMA_ILPC_SubStep", "WCDMA_ILPC_SubStep", "", 0, 1, nullptr, 10};
const ParameterIDRecord WCDMA_ILPC_exc_count_C1{
    "WCDMA ILPC exc count C1", "WCDMA ILPC exc count C1", "", 0, 1, nullptr, 10};
// The text mixes both styles: "WCDMA_ILPC_SubStep C1" keeps the underscores of the plain key and
// adds a space before C1. The identifier shows underscores throughout, so it does not reveal the
// difference.
const ParameterIDRecord WCDMA_ILPC_SubStep_C1{
    "WCDMA_ILPC_SubStep C1", "WCDMA_ILPC_SubStep C1", "", 0, 1, nullptr, 10};

// Receive chain selection (1)
const ParameterIDRecord Rx_Selected_Chain{
    "Rx_Selected_Chain", "Rx Selected Chain", "", 0, 1, ToString_Rx_Selected_Rx_Chain, 10};

// GSM co-existence carrier (4)
const ParameterIDRecord Co_ex_GSM_Band{"Co-ex GSM Band", "Co-ex GSM Band", "", 0, 1, FormatBandValue, 10};
// Both the hyphen and the spaces of the text become underscores in the identifier. Of the four
// co-existence records, the band alone has a formatter, as in the section for the main carriers.
const ParameterIDRecord Co_ex_GSM_Channel{"Co-ex GSM Channel", "Co-ex GSM Channel", "", 0, 1, nullptr, 10};
const ParameterIDRecord Co_ex_GSM_Cell_Pwr{"Co-ex GSM Cell Pwr", "Co-ex GSM Cell Pwr", "", 0, 1, nullptr, 10};
const ParameterIDRecord Co_ex_GSM_Tx_Pwr{"Co-ex GSM Tx Pwr", "Co-ex GSM Tx Pwr", "", 0, 1, nullptr, 10};

// Cell power of each technology (7)
const ParameterIDRecord CDMA_Cell_Pwr{"CDMA Cell Pwr", "CDMA Cell Pwr", "", 0, 1, nullptr, 10};
const ParameterIDRecord HDR_Cell_Pwr{"HDR Cell Pwr", "HDR Cell Pwr", "", 0, 1, nullptr, 10};
const ParameterIDRecord LTE_Cell_Pwr{"LTE Cell Pwr", "LTE Cell Pwr", "", 0, 1, nullptr, 10};
const ParameterIDRecord NR5G_Cell_Pwr{"NR5G Cell Pwr", "NR5G Cell Pwr", "", 0, 1, nullptr, 10};
const ParameterIDRecord GSM_Cell_Pwr{"GSM Cell Pwr", "GSM Cell Pwr", "", 0, 1, nullptr, 10};
const ParameterIDRecord WCDMA_Cell_Pwr{"WCDMA Cell Pwr", "WCDMA Cell Pwr", "", 0, 1, nullptr, 10};
const ParameterIDRecord TDSCDMA_Cell_Pwr{"TDSCDMA Cell Pwr", "TDSCDMA Cell Pwr", "", 0, 1, nullptr, 10};

// Target power of each technology (7)
const ParameterIDRecord CDMA_Target_Pwr{"CDMA Target Pwr", "CDMA Target Pwr", "", 0, 1, nullptr, 10};
const ParameterIDRecord HDR_Target_Pwr{"HDR Target Pwr", "HDR Target Pwr", "", 0, 1, nullptr, 10};
const ParameterIDRecord LTE_Target_Pwr{"LTE Target Pwr", "LTE Target Pwr", "", 0, 1, nullptr, 10};
const ParameterIDRecord NR5G_Target_Pwr{"NR5G Target Pwr", "NR5G Target Pwr", "", 0, 1, nullptr, 10};
const ParameterIDRecord GSM_Target_Pwr{"GSM Target Pwr", "GSM Target Pwr", "", 0, 1, nullptr, 10};
const ParameterIDRecord WCDMA_Target_Pwr{"WCDMA Target Pwr", "WCDMA Target Pwr", "", 0, 1, nullptr, 10};
const ParameterIDRecord TDSCDMA_Target_Pwr{"TDSCDMA Target Pwr", "TDSCDMA Target Pwr", "", 0, 1, nullptr, 10};

// Transmit power of each technology (9)
const ParameterIDRecord CDMA_Tx_Pwr{"CDMA Tx Pwr", "CDMA Tx Pwr", "", 0, 1, nullptr, 10};
const ParameterIDRecord HDR_Tx_Pwr{"HDR Tx Pwr", "HDR Tx Pwr", "", 0, 1, nullptr, 10};
const ParameterIDRecord LTE_Tx_Pwr{"LTE Tx Pwr", "LTE Tx Pwr", "", 0, 1, nullptr, 10};
const ParameterIDRecord NR5G_Tx_Pwr{"NR5G Tx Pwr", "NR5G Tx Pwr", "", 0, 1, nullptr, 10};
// The brackets in the text each become an underscore, which is why the identifier ends in one.
// There is no space before the opening bracket. LTE is the one technology with separate minimum
// and maximum records, which brings seven technologies to nine records.
const ParameterIDRecord LTE_Tx_Pwr_min_{"LTE Tx Pwr(min)", "LTE Tx Pwr(min)", "", 0, 1, nullptr, 10};
const ParameterIDRecord LTE_Tx_Pwr_max_{"LTE Tx Pwr(max)", "LTE Tx Pwr(max)", "", 0, 1, nullptr, 10};
const ParameterIDRecord GSM_Tx_Pwr{"GSM Tx Pwr", "GSM Tx Pwr", "", 0, 1, nullptr, 10};
const ParameterIDRecord WCDMA_Tx_Pwr{"WCDMA Tx Pwr", "WCDMA Tx Pwr", "", 0, 1, nullptr, 10};
const ParameterIDRecord TDSCDMA_Tx_Pwr{"TDSCDMA Tx Pwr", "TDSCDMA Tx Pwr", "", 0, 1, nullptr, 10};

// Integrity of each technology (7)
const ParameterIDRecord CDMA_Integrity{"CDMA Integrity", "CDMA Integrity", "", 0, 1, nullptr, 10};
const ParameterIDRecord HDR_Integrity{"HDR Integrity", "HDR Integrity", "", 0, 1, nullptr, 10};
const ParameterIDRecord LTE_Integrity{"LTE Integrity", "LTE Integrity", "", 0, 1, nullptr, 10};
const ParameterIDRecord NR5G_Integrity{"NR5G Integrity", "NR5G Integrity", "", 0, 1, nullptr, 10};
const ParameterIDRecord GSM_Integrity{"GSM Integrity", "GSM Integrity", "", 0, 1, nullptr, 10};
const ParameterIDRecord WCDMA_Integrity{"WCDMA Integrity", "WCDMA Integrity", "", 0, 1, nullptr, 10};
const ParameterIDRecord TDSCDMA_Integrity{"TDSCDMA Integrity", "TDSCDMA Integrity", "", 0, 1, nullptr, 10};

// Test tree, unit under test and tester (11)
const ParameterIDRecord TestTreeID{"TestTreeID", "TestTreeID", "", 0, 1, nullptr, 10};
const ParameterIDRecord TestTreeVersion{"TestTreeVersion", "TestTreeVersion", "", 0, 1, nullptr, 10};
const ParameterIDRecord UUTType{"UUTType", "UUTType", "", 0, 1, nullptr, 10};
const ParameterIDRecord UUTID{"UUTID", "UUTID", "", 0, 1, nullptr, 10};
const ParameterIDRecord Crash_Dump_path{"Crash_Dump_path", "Crash_Dump_path", "", 0, 1, nullptr, 10};
const ParameterIDRecord BasebandID{"BasebandID", "BasebandID", "", 0, 1, nullptr, 10};
const ParameterIDRecord UUT_SW_Build_Version{
    "UUT_SW_Build_Version", "UUT_SW_Build_Version", "", 0, 1, nullptr, 10};
const ParameterIDRecord UUT_Device_serial_Number{
    "UUT_Device_serial_Number", "UUT_Device_serial_Number", "", 0, 1, nullptr, 10};
const ParameterIDRecord TesterName{"TesterName", "TesterName", "", 0, 1, nullptr, 10};
const ParameterIDRecord TesterType{"TesterType", "TesterType", "", 0, 1, nullptr, 10};
const ParameterIDRecord TesterNumber{"TesterNumber", "TesterNumber", "", 0, 1, nullptr, 10};

}  // namespace FunctionalIDs

namespace FunctionalIDs::Catalogue {
namespace {

// The elements are addresses of the records above, not copies, so the table and code that uses a
// record by name see the same object. The array can be constexpr because it needs the addresses
// alone and not the contents. The unqualified names are found in the enclosing namespace
// FunctionalIDs.
constexpr const ParameterIDRecord* const kGroup0[] = {
    &ActiveTestID,
    &ActiveTestID_TreeNodeName,
};
// The order runs across each row, so index 5 is HDR_Band and index 6 is HDR_Channel. It repeats
// the declaration order above; a record left out here would still exist but would not be listed.
constexpr const ParameterIDRecord* const kGroup1[] = {
    &Band,        &Band2,       &Channel,     &CDMA_Band,     &CDMA_Channel, &HDR_Band,
    &HDR_Channel, &LTE_Band,    &LTE_Channel, &Enable_CATM1,  &NR5G_Band,    &NR5G_Channel,
    &GSM_Band,    &GSM_Channel, &WCDMA_Band,  &WCDMA_Channel, &TDSCDMA_Band, &TDSCDMA_Channel,
};
constexpr const ParameterIDRecord* const kGroup2[] = {
    &WCDMA_ILPC_exc_count,
    &WCDMA_ILPC_SubStep,
    &WCDMA_ILPC_exc_count_C1,
    &WCDMA_ILPC_SubStep_C1,
};
// The single record here is the one in this file whose key and display name differ:
// "Rx_Selected_Chain" is the key and "Rx Selected Chain" the label. Looking it up by the label
// would fail. It also has its own formatter in place of the band one.
constexpr const ParameterIDRecord* const kGroup3[] = {
    &Rx_Selected_Chain,
};
constexpr const ParameterIDRecord* const kGroup4[] = {
    &Co_ex_GSM_Band,
    &Co_ex_GSM_Channel,
    &Co_ex_GSM_Cell_Pwr,
    &Co_ex_GSM_Tx_Pwr,
};
constexpr const ParameterIDRecord* const kGroup5[] = {
    &CDMA_Cell_Pwr, &HDR_Cell_Pwr,   &LTE_Cell_Pwr,     &NR5G_Cell_Pwr,
    &GSM_Cell_Pwr,  &WCDMA_Cell_Pwr, &TDSCDMA_Cell_Pwr,
};
constexpr const ParameterIDRecord* const kGroup6[] = {
    &CDMA_Target_Pwr, &HDR_Target_Pwr,   &LTE_Target_Pwr,     &NR5G_Target_Pwr,
    &GSM_Target_Pwr,  &WCDMA_Target_Pwr, &TDSCDMA_Target_Pwr,
};
// The minimum and maximum LTE records stand after NR5G, so a position here does not point to the
// same technology as in kGroup5 or kGroup6. GSM is index 4 in those two and index 6 here.
constexpr const ParameterIDRecord* const kGroup7[] = {
    &CDMA_Tx_Pwr,     &HDR_Tx_Pwr, &LTE_Tx_Pwr,   &NR5G_Tx_Pwr,    &LTE_Tx_Pwr_min_,
    &LTE_Tx_Pwr_max_, &GSM_Tx_Pwr, &WCDMA_Tx_Pwr, &TDSCDMA_Tx_Pwr,
};
constexpr const ParameterIDRecord* const kGroup8[] = {
    &CDMA_Integrity, &HDR_Integrity,   &LTE_Integrity,     &NR5G_Integrity,
    &GSM_Integrity,  &WCDMA_Integrity, &TDSCDMA_Integrity,
};
constexpr const ParameterIDRecord* const kGroup9[] = {
    &TestTreeID,           &TestTreeVersion,          &UUTType,    &UUTID,      &Crash_Dump_path, &BasebandID,
    &UUT_SW_Build_Version, &UUT_Device_serial_Number, &TesterName, &TesterType, &TesterNumber,
};

// The record list is the second field and the key list the third, so here the third is {}, the
// reverse of the station-key table. Code that walks both tables has to handle a group with either
// list empty. The ten groups hold 70 records. The kGroup names can be reused in both source files
// because each set lives in an unnamed namespace.
constexpr Group kGroups[] = {
    {"Active test", kGroup0, {}},
    {"Band and channel of each radio technology", kGroup1, {}},
    {"WCDMA inner-loop power control", kGroup2, {}},
    {"Receive chain selection", kGroup3, {}},
    {"GSM co-existence carrier", kGroup4, {}},
    {"Cell power of each technology", kGroup5, {}},
    {"Target power of each technology", kGroup6, {}},
    {"Transmit power of each technology", kGroup7, {}},
    {"Integrity of each technology", kGroup8, {}},
    {"Test tree, unit under test and tester", kGroup9, {}},
};

}  // namespace

// constinit covers the table and the addresses in it, not the records those addresses lead to.
// Whether a record is also ready before start-up code runs depends on its own constructor. The
// table refers to its groups and records, which have static storage and so last as long as the
// program.
constinit const Table TestBandChannelPower{"Test, band, channel and power identifiers", kGroups};

}  // namespace FunctionalIDs::Catalogue
