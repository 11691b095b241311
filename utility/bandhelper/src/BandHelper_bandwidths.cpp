// The band helper's bandwidth group: the channel bandwidths each NR band
// allows per subcarrier spacing. Only the utility library's build holds it.

#include "BandHelper.h"
#include "BandHelper_groups.h"
#include "BandHelper_tables.h"

using namespace BandHelperTables;

namespace {

// The caller owns scratch and passes it in again for each list, so its storage can be reused.
// try_emplace copies it into the map, which keeps stored lists unaffected by the next assign.
void Insert(std::map<std::int32_t, std::vector<std::int32_t>>& map, std::int32_t rfMode,
            std::initializer_list<std::int32_t> codes, std::vector<std::int32_t>& scratch) {
    // An empty list gets no map entry, so GetBandwidthList returns false for it: RF mode 129 is
    // found at 15 and 30 kHz but not at 60 kHz.
    if (codes.size() == 0) {
        return;
    }
    scratch.assign(codes.begin(), codes.end());
    map.try_emplace(rfMode, scratch);
}

}  // namespace

CBandHelper BandHelperGroups::BuildBandwidthGroup() {
    CBandHelper group;
    std::vector<std::int32_t> scratch;
    for (const BandwidthRow& row : kBandwidthTable) {
        Insert(group.m_BandwidthsSCS15, row.rfMode, row.scs15, scratch);
        Insert(group.m_BandwidthsSCS30, row.rfMode, row.scs30, scratch);
        Insert(group.m_BandwidthsSCS60, row.rfMode, row.scs60, scratch);
    }
    group.m_bBandwidthListsLoaded = true;
    return group;
}

const CBandHelper& CBandHelper::BandwidthGroup() {
    // Built once, on the first call; the static outlives its callers' use, so LoadBandwidthLists
    // can store its address.
    static const CBandHelper group = BandHelperGroups::BuildBandwidthGroup();
    return group;
}

void CBandHelper::LoadBandwidthLists() {
    m_pInstance.store(&BandwidthGroup());
}

bool CBandHelper::GetBandwidthList(std::int32_t rfMode, std::int32_t scs, std::vector<std::int32_t>* out) {
    if (out == nullptr) {
        return false;
    }
    // Cleared before the lookup, so a false return leaves an empty list, not earlier contents.
    out->clear();
    const CBandHelper& group = BandwidthGroup();
    // Any scs other than the 15 and 30 kHz constants selects the 60 kHz lists.
    const auto& map = scs == kScs15kHz   ? group.m_BandwidthsSCS15
                      : scs == kScs30kHz ? group.m_BandwidthsSCS30
                                         : group.m_BandwidthsSCS60;
    const auto it = map.find(rfMode);
    if (it == map.end()) {
        return false;
    }
    out->insert(out->end(), it->second.begin(), it->second.end());
    return true;
}
