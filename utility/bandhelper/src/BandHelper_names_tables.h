#pragma once
// Tables of the band helper's names part (BandHelper_names_tables.cpp). Every
// table is sorted by its key, so lookups search it by halves.

#include <cstdint>
#include <span>

namespace BandHelperNameTables {

struct RFModeBandType {
    std::int32_t rfMode;
    std::int32_t bandType;
};

struct TechnologyRange {
    std::int32_t first;
    std::int32_t last;
    std::int32_t technology;
};

struct TechnologyName {
    std::int32_t technology;
    const char* name;
};

// Band types first..last are named text (fixed), or, when numbered, text
// followed by the band type minus offset in decimal.
struct BandNameRule {
    std::int32_t first;
    std::int32_t last;
    const char* text;
    bool numbered;
    std::int32_t offset;
};

// GSM band index by RF mode.
struct GsmBandIndex {
    std::int32_t rfMode;
    std::int32_t bandNumber;
};

extern const std::span<const RFModeBandType> kRFModeBandTypes;
extern const std::span<const TechnologyRange> kTechnologyRanges;
extern const std::span<const TechnologyName> kTechnologyNames;
extern const std::span<const BandNameRule> kBandNames;
extern const std::span<const GsmBandIndex> kGsmBandIndexes;

}  // namespace BandHelperNameTables
