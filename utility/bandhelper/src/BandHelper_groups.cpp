// The band helper's table groups (channel definitions and raster steps; the
// bandwidth lists are in BandHelper_bandwidths.cpp) and the lookups that read
// them.
//
// Each group is a static CBandHelper of its own, built from the constant rows
// by its first user (a function-local static, so first use is thread-safe and
// a build that throws is tried again by the next call) and never changed
// afterwards. Every lookup reads its group directly, so no lookup depends on
// which accessor ran last. A row under a key already present is dropped.

#include <algorithm>
#include <iterator>

#include "BandHelper.h"
#include "BandHelper_detail.h"
#include "BandHelper_groups.h"
#include "BandHelper_tables.h"

using namespace BandHelperTables;

std::atomic<const CBandHelper*> CBandHelper::m_pInstance{nullptr};

void CChannelDefinition::Clear() {
    m_Ranges.clear();
    m_Channels.clear();
}

void CChannelDefinition::AddRange(std::int32_t first, std::int32_t last) {
    m_Ranges.emplace_back(first, last);
}

void CChannelDefinition::AddChannel(std::int32_t channel) {
    m_Channels.push_back(channel);
}

namespace {

using RangeList = std::vector<std::pair<std::int32_t, std::int32_t>>;

void Append(RangeList& out, std::initializer_list<ChannelRange> ranges) {
    for (const ChannelRange& r : ranges) {
        out.emplace_back(r.first, r.last);
    }
}

void Fill(CChannelDefinition& def, std::initializer_list<ChannelRange> ranges,
          std::initializer_list<std::int32_t> singles) {
    def.Clear();
    for (const ChannelRange& r : ranges) {
        def.AddRange(r.first, r.last);
    }
    for (const std::int32_t channel : singles) {
        def.AddChannel(channel);
    }
}

bool RangesHold(const RangeList& ranges, std::int32_t channel) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [&](const auto& r) { return r.first <= channel && channel <= r.second; });
}

bool DefinitionHolds(const CChannelDefinition& def, std::int32_t channel) {
    return RangesHold(def.m_Ranges, channel) ||
           std::find(def.m_Channels.begin(), def.m_Channels.end(), channel) != def.m_Channels.end();
}

}  // namespace

namespace BandHelperGroups {

CBandHelper BuildChannelGroup() {
    CBandHelper group;
    RangeList ranges;
    for (const ChannelTableRow& row : kChannelTable) {
        ranges.clear();
        switch (row.allRanges) {
            case AllRanges::kSame:
                Append(ranges, row.downlinkRanges);
                break;
            case AllRanges::kDownlinkUplink:
                Append(ranges, row.downlinkRanges);
                Append(ranges, row.uplinkRanges);
                break;
            case AllRanges::kListed:
                Append(ranges, row.listedRanges);
                break;
            case AllRanges::kNone:
                continue;
        }
        group.m_ChannelRanges.try_emplace(row.bandType, ranges);
    }
    CChannelDefinition scratch;
    for (const ChannelTableRow& row : kChannelTable) {
        if (row.uplinkRanges.size() != 0) {
            Fill(scratch, row.uplinkRanges, row.uplinkSingles);
            group.m_ULChannelDefinitions.try_emplace(row.bandType, scratch);
        }
        if (row.downlinkRanges.size() != 0) {
            Fill(scratch, row.downlinkRanges, row.downlinkSingles);
            group.m_DLChannelDefinitions.try_emplace(row.bandType, scratch);
        }
    }
    group.m_bChannelDefinitionsLoaded = true;
    return group;
}

CBandHelper BuildRasterGroup() {
    CBandHelper group;
    std::vector<std::uint16_t> steps;
    for (const RasterRow& row : kRasterTable) {
        steps.assign(row.steps.begin(), row.steps.end());
        group.m_RasterSteps.try_emplace(row.rfMode, steps);
    }
    group.m_bRasterStepsLoaded = true;
    return group;
}

}  // namespace BandHelperGroups

const CBandHelper& CBandHelper::ChannelGroup() {
    static const CBandHelper group = BandHelperGroups::BuildChannelGroup();
    return group;
}

const CBandHelper& CBandHelper::RasterGroup() {
    static const CBandHelper group = BandHelperGroups::BuildRasterGroup();
    return group;
}

void CBandHelper::LoadChannelDefinitions() {
    m_pInstance.store(&ChannelGroup());
}

void CBandHelper::LoadRasterSteps() {
    m_pInstance.store(&RasterGroup());
}

bool CBandHelper::IsValidChannel(std::int32_t bandType, std::int32_t channel) {
    const CBandHelper& group = ChannelGroup();
    const auto it = group.m_ChannelRanges.find(bandType);
    return it != group.m_ChannelRanges.end() && RangesHold(it->second, channel);
}

bool CBandHelper::IsValidDLChannel(std::int32_t bandType, std::int32_t channel) {
    const CBandHelper& group = ChannelGroup();
    const auto it = group.m_DLChannelDefinitions.find(bandType);
    return it != group.m_DLChannelDefinitions.end() && DefinitionHolds(it->second, channel);
}

bool CBandHelper::IsValidULChannel(std::int32_t bandType, std::int32_t channel) {
    const CBandHelper& group = ChannelGroup();
    const auto it = group.m_ULChannelDefinitions.find(bandType);
    if (it == group.m_ULChannelDefinitions.end() || !DefinitionHolds(it->second, channel)) {
        return false;
    }
    if (!BandHelperDetail::IsNrFr1(bandType)) {
        return true;
    }
    // NR FR1: the channel must also lie on the band's raster, counted from the
    // first channel of the first uplink range with the row's smallest step. A
    // band without raster steps, or with a step of 0, has no raster to test.
    const CBandHelper& raster = RasterGroup();
    const auto row = raster.m_RasterSteps.find(BandTypeToRFMode(bandType));
    if (row == raster.m_RasterSteps.end() || row->second.empty()) {
        return true;
    }
    const std::uint32_t step = *std::min_element(row->second.begin(), row->second.end());
    if (step == 0) {
        return true;
    }
    const std::int32_t first = it->second.m_Ranges.front().first;
    const std::uint32_t distance = static_cast<std::uint32_t>(channel) - static_cast<std::uint32_t>(first);
    return distance % step == 0;
}

bool CBandHelper::GetULChannelRange(std::int32_t bandType, std::int32_t* first, std::int32_t* last) {
    const CBandHelper& group = ChannelGroup();
    const auto it = group.m_ULChannelDefinitions.find(bandType);
    if (it == group.m_ULChannelDefinitions.end() || it->second.m_Ranges.empty()) {
        return false;
    }
    if (first != nullptr) {
        *first = it->second.m_Ranges.front().first;
    }
    if (last != nullptr) {
        *last = it->second.m_Ranges.front().second;
    }
    return true;
}

std::int32_t CBandHelper::BandTypeToRFMode(std::int32_t bandType) {
    const auto it =
        std::lower_bound(kBandTypeRFModes.begin(), kBandTypeRFModes.end(), bandType,
                         [](const BandTypeRFMode& row, std::int32_t v) { return row.bandType < v; });
    return it != kBandTypeRFModes.end() && it->bandType == bandType ? it->rfMode : kNoRFMode;
}

std::int32_t CBandHelper::BandwidthTextToType(std::string text) {
    const auto it = std::find_if(kBandwidthTexts.begin(), kBandwidthTexts.end(),
                                 [&](const BandwidthText& row) { return text == row.text; });
    return it != kBandwidthTexts.end() ? it->code : kNoBandwidthCode;
}
