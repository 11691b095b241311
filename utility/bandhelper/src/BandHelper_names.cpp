// The band helper's names part: RF modes, band types and technologies.

#include <algorithm>

#include "BRIX_Exception.h"
#include "BandHelper.h"
#include "BandHelper_names_tables.h"
#include "ErrorNames.h"

namespace {

using namespace BandHelperNameTables;

// No table row begins below 0, so -1 falls outside every range and lookups chained on it miss too:
// BandToName, for one, gives "UNKNOWN".
constexpr std::int32_t kNoBandType = -1;

// The first row whose last key is not below value, when it covers value.
template <typename Row, typename First, typename Last>
const Row* FindCovering(std::span<const Row> rows, std::int32_t value, First first, Last last) {
    // Searching on the last key works only while rows ascend without overlap. Band type 105 in the
    // technology ranges passes 0-4 and 6-6 and stops at 100-118.
    const auto it = std::lower_bound(rows.begin(), rows.end(), value,
                                     [&](const Row& row, std::int32_t v) { return last(row) < v; });
    // The row found merely ends at or above the value; it may still begin too late. Technology
    // lookup of 5 stops at 6-6, which starts above it, so a gap is a miss. The end test comes
    // first because the end iterator must not be dereferenced.
    if (it == rows.end() || first(*it) > value) {
        return nullptr;
    }
    return &*it;
}

}  // namespace

std::int32_t CBandHelper::RFModeToBandType(std::int32_t rfMode) {
    const auto key = [](const RFModeBandType& row) { return row.rfMode; };
    const RFModeBandType* row = FindCovering(kRFModeBandTypes, rfMode, key, key);
    return row != nullptr ? row->bandType : kNoBandType;
}

std::int32_t CBandHelper::BandTypeToTechnology(std::int32_t bandType) {
    const TechnologyRange* row = FindCovering(
        kTechnologyRanges, bandType, [](const TechnologyRange& r) { return r.first; },
        [](const TechnologyRange& r) { return r.last; });
    return row != nullptr ? row->technology : TECHNOLOGY_NONE;
}

std::string CBandHelper::TechnologyToName(std::int32_t technology) {
    const auto key = [](const TechnologyName& row) { return row.technology; };
    const TechnologyName* row = FindCovering(kTechnologyNames, technology, key, key);
    if (row != nullptr) {
        return row->name;
    }
    // Technology 19 has no row, so it comes out as "UNK19".
    return "UNK" + std::to_string(technology);
}

std::string CBandHelper::BandToName(std::int32_t bandType) {
    const BandNameRule* row = FindCovering(
        kBandNames, bandType, [](const BandNameRule& r) { return r.first; },
        [](const BandNameRule& r) { return r.last; });
    if (row == nullptr) {
        return "UNKNOWN";
    }
    if (!row->numbered) {
        return row->text;
    }
    // Band type 1000 becomes "B33" (1000 - 967) and 20000 becomes "1" (20000 - 19999).
    return row->text + std::to_string(bandType - row->offset);
}

std::int32_t CBandHelper::RFModeToBandNumber(std::int32_t rfMode) {
    const std::int32_t bandType = RFModeToBandType(rfMode);
    const std::int32_t technology = BandTypeToTechnology(bandType);
    switch (technology) {
        case TECHNOLOGY_CDMA:
            return bandType - 200;
        case TECHNOLOGY_WCDMA:
            return bandType - 99;
        case TECHNOLOGY_GSM: {
            // Looked up by RF mode, not computed from the band type: mode 18 gives 0, which is a
            // real index and not a miss. A miss leaves the switch and throws.
            const auto key = [](const GsmBandIndex& row) { return row.rfMode; };
            if (const GsmBandIndex* row = FindCovering(kGsmBandIndexes, rfMode, key, key)) {
                return row->bandNumber;
            }
            break;
        }
        case TECHNOLOGY_LTE:
            return bandType - 19999;
        case TECHNOLOGY_TDSCDMA:
            return bandType - 967;
        case TECHNOLOGY_NR5G_MMW:
        case TECHNOLOGY_NR5G_SUB6:
            // Both NR technologies share one offset: 1540 gives 41 and 1756 gives 257.
            return bandType - 1499;
        default:
            break;
    }
    // RF mode 3, for example, maps to band type 700 and ends here with "GPS" in the message.
    throw CBRIX_Exception(
        ErrorNames::BRIX_GENERAL_EXCEPTION,
        "CBandHelper::RFModeToBandNumber, RFMode to BandNumber conversion is not defined since "
        "band number doesn't signify anything for this technology. Technology:\"" +
            TechnologyToName(technology) + "\".",
        std::string(), -1);
}
