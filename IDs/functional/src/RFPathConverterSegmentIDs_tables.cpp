// RF path, converter-rate and segment parameter identifiers: the table, in declaration order.

#include "RFPathConverterSegmentIDs.h"

#include "FunctionalIDsCatalogue.h"

namespace FunctionalIDs {

// Fields: key, display name, unit, level, flag, formatter, radix.

// Receive path 0 (7)
const ParameterIDRecord Device_Rx0{"Device Rx0", "Device Rx0", "", 0, 1, nullptr, 10};
// The six path blocks share one layout: device, signal path, antenna path, antenna number, PLLID,
// NBID and LaneID, at offsets 0 to 6. Keep that order when adding a field, and add it to each
// block, so that the same offset means the same item for every path.
const ParameterIDRecord SigPath_Rx0{"SigPath Rx0", "SigPath Rx0", "", 0, 1, nullptr, 10};
const ParameterIDRecord AntPath_Rx0{"AntPath Rx0", "AntPath Rx0", "", 0, 1, nullptr, 10};
const ParameterIDRecord AntNum_Rx0{"AntNum Rx0", "AntNum Rx0", "", 0, 1, nullptr, 10};
const ParameterIDRecord PLLID_Rx0{"PLLID Rx0", "PLLID Rx0", "", 0, 1, nullptr, 10};
const ParameterIDRecord NBID_Rx0{"NBID Rx0", "NBID Rx0", "", 0, 1, nullptr, 10};
const ParameterIDRecord LaneID_Rx0{"LaneID Rx0", "LaneID Rx0", "", 0, 1, nullptr, 10};

// Receive path 1 (7)
const ParameterIDRecord Device_Rx1{"Device Rx1", "Device Rx1", "", 0, 1, nullptr, 10};
const ParameterIDRecord SigPath_Rx1{"SigPath Rx1", "SigPath Rx1", "", 0, 1, nullptr, 10};
const ParameterIDRecord AntPath_Rx1{"AntPath Rx1", "AntPath Rx1", "", 0, 1, nullptr, 10};
const ParameterIDRecord AntNum_Rx1{"AntNum Rx1", "AntNum Rx1", "", 0, 1, nullptr, 10};
const ParameterIDRecord PLLID_Rx1{"PLLID Rx1", "PLLID Rx1", "", 0, 1, nullptr, 10};
const ParameterIDRecord NBID_Rx1{"NBID Rx1", "NBID Rx1", "", 0, 1, nullptr, 10};
const ParameterIDRecord LaneID_Rx1{"LaneID Rx1", "LaneID Rx1", "", 0, 1, nullptr, 10};

// Transmit path (7)
const ParameterIDRecord Device_Tx{"Device Tx", "Device Tx", "", 0, 1, nullptr, 10};
// The first transmit path has no digit in its keys, while the second ends in Tx1. Code that builds
// keys from an index must treat this path specially: appending 0 gives "SigPath Tx0", which is not
// a key in this table.
const ParameterIDRecord SigPath_Tx{"SigPath Tx", "SigPath Tx", "", 0, 1, nullptr, 10};
const ParameterIDRecord AntPath_Tx{"AntPath Tx", "AntPath Tx", "", 0, 1, nullptr, 10};
const ParameterIDRecord AntNum_Tx{"AntNum Tx", "AntNum Tx", "", 0, 1, nullptr, 10};
const ParameterIDRecord PLLID_Tx{"PLLID Tx", "PLLID Tx", "", 0, 1, nullptr, 10};
const ParameterIDRecord NBID_Tx{"NBID Tx", "NBID Tx", "", 0, 1, nullptr, 10};
const ParameterIDRecord LaneID_Tx{"LaneID Tx", "LaneID Tx", "", 0, 1, nullptr, 10};

// Transmit path 1 (7)
const ParameterIDRecord Device_Tx1{"Device Tx1", "Device Tx1", "", 0, 1, nullptr, 10};
const ParameterIDRecord SigPath_Tx1{"SigPath Tx1", "SigPath Tx1", "", 0, 1, nullptr, 10};
const ParameterIDRecord AntPath_Tx1{"AntPath Tx1", "AntPath Tx1", "", 0, 1, nullptr, 10};
const ParameterIDRecord AntNum_Tx1{"AntNum Tx1", "AntNum Tx1", "", 0, 1, nullptr, 10};
const ParameterIDRecord PLLID_Tx1{"PLLID Tx1", "PLLID Tx1", "", 0, 1, nullptr, 10};
const ParameterIDRecord NBID_Tx1{"NBID Tx1", "NBID Tx1", "", 0, 1, nullptr, 10};
const ParameterIDRecord LaneID_Tx1{"LaneID Tx1", "LaneID Tx1", "", 0, 1, nullptr, 10};

// Receive path 2 (7)
const ParameterIDRecord Device_Rx2{"Device Rx2", "Device Rx2", "", 0, 1, nullptr, 10};
// Receive paths 2 and 3 come after both transmit paths, so the number in a receive key is not the
// number of its group. Path 2 sits in group 4 and path 3 in group 5.
const ParameterIDRecord SigPath_Rx2{"SigPath Rx2", "SigPath Rx2", "", 0, 1, nullptr, 10};
const ParameterIDRecord AntPath_Rx2{"AntPath Rx2", "AntPath Rx2", "", 0, 1, nullptr, 10};
const ParameterIDRecord AntNum_Rx2{"AntNum Rx2", "AntNum Rx2", "", 0, 1, nullptr, 10};
const ParameterIDRecord PLLID_Rx2{"PLLID Rx2", "PLLID Rx2", "", 0, 1, nullptr, 10};
const ParameterIDRecord NBID_Rx2{"NBID Rx2", "NBID Rx2", "", 0, 1, nullptr, 10};
const ParameterIDRecord LaneID_Rx2{"LaneID Rx2", "LaneID Rx2", "", 0, 1, nullptr, 10};

// Receive path 3 (7)
const ParameterIDRecord Device_Rx3{"Device Rx3", "Device Rx3", "", 0, 1, nullptr, 10};
const ParameterIDRecord SigPath_Rx3{"SigPath Rx3", "SigPath Rx3", "", 0, 1, nullptr, 10};
const ParameterIDRecord AntPath_Rx3{"AntPath Rx3", "AntPath Rx3", "", 0, 1, nullptr, 10};
const ParameterIDRecord AntNum_Rx3{"AntNum Rx3", "AntNum Rx3", "", 0, 1, nullptr, 10};
const ParameterIDRecord PLLID_Rx3{"PLLID Rx3", "PLLID Rx3", "", 0, 1, nullptr, 10};
const ParameterIDRecord NBID_Rx3{"NBID Rx3", "NBID Rx3", "", 0, 1, nullptr, 10};
const ParameterIDRecord LaneID_Rx3{"LaneID Rx3", "LaneID Rx3", "", 0, 1, nullptr, 10};

// Converter rates (21)
const ParameterIDRecord ConverterRates[21] = {
    {"Pcc_Adc_Rate", "ADC Rate", "KHz", 0, 1, nullptr, 10},
    {"Scc1_Adc_Rate", "ADC Rate", "KHz", 0, 1, nullptr, 10},
    {"Scc2_Adc_Rate", "ADC Rate", "KHz", 0, 1, nullptr, 10},
    {"Scc3_Adc_Rate", "ADC Rate", "KHz", 0, 1, nullptr, 10},
    {"Scc4_Adc_Rate", "ADC Rate", "KHz", 0, 1, nullptr, 10},
    {"Scc5_Adc_Rate", "ADC Rate", "KHz", 0, 1, nullptr, 10},
    {"Scc6_Adc_Rate", "ADC Rate", "KHz", 0, 1, nullptr, 10},
    {"Pcc_DAC_Rate", "DAC Rate", "KHz", 0, 1, nullptr, 10},
    {"Scc1_DAC_Rate", "DAC Rate", "KHz", 0, 1, nullptr, 10},
    {"Scc2_DAC_Rate", "DAC Rate", "KHz", 0, 1, nullptr, 10},
    {"Scc3_DAC_Rate", "DAC Rate", "KHz", 0, 1, nullptr, 10},
    {"Scc4_DAC_Rate", "DAC Rate", "KHz", 0, 1, nullptr, 10},
    {"Scc5_DAC_Rate", "DAC Rate", "KHz", 0, 1, nullptr, 10},
    {"Scc6_DAC_Rate", "DAC Rate", "KHz", 0, 1, nullptr, 10},
    {"Pcc_ETDAC_Rate", "ETDAC Rate", "KHz", 0, 1, nullptr, 10},
    {"Scc1_ETDAC_Rate", "ETDAC Rate", "KHz", 0, 1, nullptr, 10},
    {"Scc2_ETDAC_Rate", "ETDAC Rate", "KHz", 0, 1, nullptr, 10},
    {"Scc3_ETDAC_Rate", "ETDAC Rate", "KHz", 0, 1, nullptr, 10},
    {"Scc4_ETDAC_Rate", "ETDAC Rate", "KHz", 0, 1, nullptr, 10},
    {"Scc5_ETDAC_Rate", "ETDAC Rate", "KHz", 0, 1, nullptr, 10},
    {"Scc6_ETDAC_Rate", "ETDAC Rate", "KHz", 0, 1, nullptr, 10},
};

// Segment items (3)
const ParameterIDRecord SegmentID{"SegmentID", "SegmentID", "", 0, 1, nullptr, 10};
// The whole key is "Device", which is also the beginning of "Device Rx0", "Device Tx" and the
// other path devices. A lookup by prefix would be ambiguous, so the full string has to match.
const ParameterIDRecord Device{"Device", "Device", "", 0, 1, nullptr, 10};
const ParameterIDRecord Segment_Duration{"Segment Duration", "Segment Duration", "", 0, 1, nullptr, 10};

}  // namespace FunctionalIDs

namespace FunctionalIDs::Catalogue {
namespace {

// The arrays keep pointers to the named records, so comparing addresses and comparing keys both
// identify an entry. As each of the six path arrays has seven entries, PLLID Tx1, at offset 4 of
// group 3, is at zero-based position 3 * 7 + 4 = 25 in a walk over the whole table.
constexpr const ParameterIDRecord* const kGroup0[] = {
    &Device_Rx0, &SigPath_Rx0, &AntPath_Rx0, &AntNum_Rx0, &PLLID_Rx0, &NBID_Rx0, &LaneID_Rx0,
};
constexpr const ParameterIDRecord* const kGroup1[] = {
    &Device_Rx1, &SigPath_Rx1, &AntPath_Rx1, &AntNum_Rx1, &PLLID_Rx1, &NBID_Rx1, &LaneID_Rx1,
};
constexpr const ParameterIDRecord* const kGroup2[] = {
    &Device_Tx, &SigPath_Tx, &AntPath_Tx, &AntNum_Tx, &PLLID_Tx, &NBID_Tx, &LaneID_Tx,
};
constexpr const ParameterIDRecord* const kGroup3[] = {
    &Device_Tx1, &SigPath_Tx1, &AntPath_Tx1, &AntNum_Tx1, &PLLID_Tx1, &NBID_Tx1, &LaneID_Tx1,
};
// The array numbers follow table order and not path numbers: this is group 4 but holds receive
// path 2.
constexpr const ParameterIDRecord* const kGroup4[] = {
    &Device_Rx2, &SigPath_Rx2, &AntPath_Rx2, &AntNum_Rx2, &PLLID_Rx2, &NBID_Rx2, &LaneID_Rx2,
};
constexpr const ParameterIDRecord* const kGroup5[] = {
    &Device_Rx3, &SigPath_Rx3, &AntPath_Rx3, &AntNum_Rx3, &PLLID_Rx3, &NBID_Rx3, &LaneID_Rx3,
};
// The rates form three blocks of seven: ADC at 0 to 6, DAC at 7 to 13 and ETDAC at 14 to 20.
// Within a block Pcc is first and Scc1 to Scc6 follow, so Scc3_DAC_Rate is at 7 + 3 = 10 and
// Scc6_ETDAC_Rate at 14 + 6 = 20. Display names repeat inside a block, which leaves the key as the
// only text that tells carriers apart. The elements are listed one by one because a group takes
// pointers; enlarging ConverterRates does not extend this list.
constexpr const ParameterIDRecord* const kGroup6[] = {
    &ConverterRates[0],  &ConverterRates[1],  &ConverterRates[2],  &ConverterRates[3],  &ConverterRates[4],
    &ConverterRates[5],  &ConverterRates[6],  &ConverterRates[7],  &ConverterRates[8],  &ConverterRates[9],
    &ConverterRates[10], &ConverterRates[11], &ConverterRates[12], &ConverterRates[13], &ConverterRates[14],
    &ConverterRates[15], &ConverterRates[16], &ConverterRates[17], &ConverterRates[18], &ConverterRates[19],
    &ConverterRates[20],
};
constexpr const ParameterIDRecord* const kGroup7[] = {
    &SegmentID,
    &Device,
    &Segment_Duration,
};

// Entries are laid out several to a line, but their order still runs left to right: both transmit
// groups precede receive path 2. The empty third member is the slot for bare string keys, which
// this table does not use. With 42 path records, 21 rates and 3 segment items, the groups reach 66
// records in total.
constexpr Group kGroups[] = {
    {"Receive path 0", kGroup0, {}},  {"Receive path 1", kGroup1, {}}, {"Transmit path", kGroup2, {}},
    {"Transmit path 1", kGroup3, {}}, {"Receive path 2", kGroup4, {}}, {"Receive path 3", kGroup5, {}},
    {"Converter rates", kGroup6, {}}, {"Segment items", kGroup7, {}},
};

}  // namespace

// Constant initialisation is enforced by constinit, so start-up code elsewhere can use the table
// without depending on the order in which source files are initialised. The names kGroup0 and
// kGroups recur in the sibling tables and do not clash because each set is in an unnamed
// namespace; merging these sources into one translation unit would break that.
constinit const Table RFPathConverterSegment{"RF path, converter-rate and segment parameter identifiers",
                                             kGroups};

}  // namespace FunctionalIDs::Catalogue
