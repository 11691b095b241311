// The radio configuration: the carrier list, the allocation per carrier (from
// the test's attributes or the handset's recommendation), the write-back into
// the inputs, the multiplexer switch and the radio-configuration request.
#include <algorithm>
#include <bit>
#include <string>

#include "BandHelper.h"
#include "GlobalRepository.h"
#include "KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager.h"
#include "KORA_Exception.h"
#include "KORA_Utility_Vantor_Frequency_Manager.h"
#include "PhoneControlIDs.h"
#include "XRAL_Api.h"

namespace {

using FM = KORA_Utility_Vantor_Frequency_Manager;

// Turns a highest carrier index into an inclusive loop bound within 0 to 9. A negative value
// becomes 0, so the first carrier is still handled, and 12 becomes 9.
std::uint32_t LastCarrier(std::int32_t highestIndex) {
    return static_cast<std::uint32_t>(std::clamp(highestIndex, 0, 9));
}

std::uint16_t BandNumber(KORA_NR_Band_TYPE band) {
    std::uint32_t rfMode = 0;
    FM::KORA_UTIL_NR_Band_KORA_to_FTM(band, &rfMode);
    return static_cast<std::uint16_t>(CBandHelper::RFModeToBandNumber(static_cast<std::int32_t>(rfMode)));
}

std::uint16_t BandId(KORA_NR_Band_TYPE band) {
    std::uint16_t id = 0;
    FM::KORA_UTIL_NR_KORA_Enum_to_Xral_Enum(band, &id);
    return id;
}

// The enum conversion gives kHz, while the carrier entries and the request hold Hz: 30 kHz becomes
// 30000.
std::uint32_t SpacingHz(NR5G_SCS spacing) {
    return static_cast<std::uint32_t>(FM::KORA_UTIL_NR_SCS_Enum_to_KHz(spacing)) * 1000u;
}

std::uint32_t BandwidthKHz(NR5G_Bandwidth bandwidth) {
    return static_cast<std::uint32_t>(FM::KORA_UTIL_NR_Bandwidth_Enum_to_KHz(bandwidth));
}

// An entry of the carrier: its own bandwidth, spacing and bandwidth-part
// offset (a secondary carrier has its own, not the active carrier's).
RadioConfigEntry OfCarrier(const RadioConfigEntry& common, const KORA_SUB6_CC_Data& carrier) {
    RadioConfigEntry e = common;
    e.channelBandwidthKHz = static_cast<std::int32_t>(BandwidthKHz(carrier.m_Bandwidth));
    e.subcarrierSpacingHz = static_cast<std::int32_t>(SpacingHz(carrier.m_SubCarrierSpacing));
    e.bandwidthPartOffset = carrier.m_BandwidthPartOffset;
    return e;
}

// U16 and S16 carry the same 16 bits between the signed input fields and the unsigned allocation
// fields. -1 becomes 65535 and turns back into -1, so markers survive the round trip.
std::uint16_t U16(std::int16_t value) {
    return static_cast<std::uint16_t>(value);
}
std::int16_t S16(std::uint16_t value) {
    return static_cast<std::int16_t>(value);
}

}  // namespace

// Rebuilds m_Carriers from the inputs, settles the allocation of each carrier, copies the active
// carrier's allocation back into the inputs and then derives m_Entries. With send false it stops
// there and returns true, leaving the entries prepared but not sent. A failed recommended query
// does not come back as false: it leaves through the exception thrown in ApplyCarrierAllocation.
bool KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::ConfigureRadio(XRAL_HANDLE handle, Inputs& inputs,
                                                                          const FtmFrequencyAdjustment& adjustment,
                                                                          bool configureTx, List* response,
                                                                          std::uint32_t* ftmError, bool send) {
    m_PointA = inputs.m_ApplyPointAChannel;
    m_Carriers.clear();
    if (ftmError == nullptr)
        ftmError = &m_UnusedError;  // the library may write it at the fetch: never a local
    *ftmError = 0;

    // All carriers must be in m_Carriers before the first allocation is applied, because the
    // recommendation is asked for once, at index 0, with a request that covers the whole list.
    const std::uint32_t last = LastCarrier(inputs.m_DLCAType);
    for (std::uint32_t i = 0; i <= last; ++i) {
        const KORA_SUB6_CC_Data& cc = inputs.m_CarrierData[i];
        AddRadioCarrier(cc, adjustment, cc.m_UplinkActive && configureTx, cc.m_TuneRxChainMask,
                        inputs.m_ForceLegacyFreqAdjust);
    }

    bool ok = true;
    const bool useRecommended = inputs.m_UseRecommendedRadioAllocation == 1;
    for (std::uint32_t i = 0; i <= last; ++i) {
        // The call stands to the left of && so that it still runs after an earlier carrier has
        // failed. With the operands swapped, the first failure would skip the remaining carriers.
        ok = ApplyCarrierAllocation(handle, useRecommended, i, inputs.m_CarrierData[i], ftmError) && ok;
        if (*ftmError != 0)
            break;
    }

    const std::int32_t active = inputs.m_ActiveCarrier;
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one. The inputs' own Rx and Tx fields describe the active carrier only. In recommended mode,
    // antenna numbers are resolved in the carrier entry and not in the carrier data, so this copy
    // is what brings them into the inputs.
    if (active >= 0 && static_cast<std::size_t>(active) < m_Carriers.size()) {
        const RadioCarrierEntry& entry = m_Carriers[static_cast<std::size_t>(active)];
        for (std::size_t c = 0; c < 4; ++c) {
            inputs.m_RxDevice[c] = S16(entry.rx[c].device);
            inputs.m_RxSignalPath[c] = S16(entry.rx[c].signalPath);
            inputs.m_RxAntennaPath[c] = S16(entry.rx[c].antennaPath);
            inputs.m_RxPllId[c] = S16(entry.rx[c].pllId);
            inputs.m_RxAntennaNumber[c] = S16(entry.rx[c].antennaNumber);
        }
        inputs.m_TxDevice = S16(entry.tx.device);
        inputs.m_TxSignalPath = S16(entry.tx.signalPath);
        inputs.m_TxAntennaPath = S16(entry.tx.antennaPath);
        inputs.m_TxPllId = S16(entry.tx.pllId);
        inputs.m_TxAntennaNumber = S16(entry.tx.antennaNumber);
    }
    // The first carrier's path was already switched while its allocation was applied, so only a
    // secondary active carrier needs a switch here. The uplink index is held at or below the
    // active one: with active carrier 2 and a highest uplink index of 1, the call gets 2 and 1.
    if (active > 0) {
        const auto activeIndex = static_cast<std::uint32_t>(active);
        RebuildPathList(activeIndex);
        SwitchMultiplexerPath(m_PathList, activeIndex, std::min(LastCarrier(inputs.m_ULCAType), activeIndex),
                              false);
    }

    // The entries are rebuilt before the result is tested, so even after a false return m_Entries
    // belongs to this call and not to an earlier one.
    BuildRadioConfigEntries(inputs, adjustment, configureTx);
    if (!ok)
        return false;
    if (!send)
        return true;
    return SendRadioConfigure(handle, response, ftmError);
}

// Appends one carrier whose allocation is still to be filled in. The low four bits of tunedChains
// are the receive chains: 0x1 gives singleChain and a count of 1, 0x3 gives a count of 2 without
// extraChains, and 0xF gives a count of 4 with extraChains. These three values decide later how
// many blocks are requested, expected and handed out, so they must come from the same mask.
void KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::AddRadioCarrier(const KORA_SUB6_CC_Data& carrier,
                                                                           const FtmFrequencyAdjustment& adjustment,
                                                                           bool transmit, std::uint16_t tunedChains,
                                                                           bool forceLegacy) {
    RadioCarrierEntry entry;
    entry.bandNumber = BandNumber(carrier.m_Band);
    entry.ulChannel = carrier.m_ULChannel;
    entry.dlChannel = carrier.m_DLChannel;
    entry.subcarrierSpacingHz = SpacingHz(carrier.m_SubCarrierSpacing);
    entry.channelBandwidthKHz = BandwidthKHz(carrier.m_Bandwidth);
    entry.singleChain = (tunedChains & 0xEu) == 0;
    entry.receiveOnly = !transmit;
    entry.extraChains = (tunedChains & 0xCu) != 0;
    entry.chainCount = static_cast<std::uint32_t>(std::popcount(static_cast<unsigned>(tunedChains & 0xFu)));
    // The adjustment is taken over only for a transmitting carrier with the legacy method forced.
    // BuildRadioConfigEntries looks at this flag on the first carrier alone.
    if (transmit && forceLegacy) {
        entry.frequencyAdjust = true;
        std::copy(std::begin(adjustment.values), std::end(adjustment.values), entry.frequencyAdjustValues);
    }
    entry.executionTimeFlag = m_ExecutionTime;
    m_Carriers.push_back(entry);
}

// Fills one carrier's allocation in one of two directions: recommended values go from the entry to
// the carrier data, the test's own values from the carrier data to the entry. In recommended mode
// index 0 must come first, as its query fills the entries of all carriers and later calls just
// copy theirs. The choice is kept in m_UseRecommended, which SendRadioConfigure reads.
bool KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::ApplyCarrierAllocation(XRAL_HANDLE handle,
                                                                                  bool useRecommended,
                                                                                  std::uint32_t carrierIndex,
                                                                                  KORA_SUB6_CC_Data& carrier,
                                                                                  std::uint32_t* ftmError) {
    if (m_Carriers.empty())
        return false;
    const std::uint32_t index = std::min<std::uint32_t>(carrierIndex, static_cast<std::uint32_t>(m_Carriers.size() - 1));
    m_UseRecommended = useRecommended;
    RadioCarrierEntry& entry = m_Carriers[index];
    if (useRecommended) {
        if (index == 0) {
            const bool ok = QueryRecommendedRadioAllocation(handle, ftmError);
            const std::uint32_t error = ftmError != nullptr ? *ftmError : 0;
            // A query can fail without an error code, for instance when the request does not fit
            // or the answer holds too few blocks, so both results are tested. The exception then
            // carries whatever code is in ftmError, which ConfigureRadio has set to 0. The text
            // names the bands: a lone carrier on 78 gives "Band n78", carriers on 78 and 41 give
            // "Bands 78, 41".
            if (!ok || error != 0) {
                const RadioCarrierEntry& first = m_Carriers.front();
                const char* technology = first.technology == 6 || first.technology == 7 ? "NR5G" : "UNKNOWN";
                std::string bands;
                if (m_Carriers.size() == 1) {
                    bands = "Band n" + std::to_string(first.bandNumber);
                } else {
                    bands = "Bands " + std::to_string(first.bandNumber);
                    for (std::size_t i = 1; i < m_Carriers.size(); ++i)
                        bands += ", " + std::to_string(m_Carriers[i].bandNumber);
                }
                const std::string text =
                    std::string("RF Test failed to get recommended radio allocations for ") + technology + " " + bands;
                throw KORA_Exception(text, static_cast<int>(error));
            }
        }
        RadioCarrierEntry& e = entry;  // for the first carrier the query has just filled it
        for (std::size_t c = 0; c < 4; ++c) {
            carrier.m_RxDevice[c] = S16(e.rx[c].device);
            carrier.m_RxSignalPath[c] = S16(e.rx[c].signalPath);
            carrier.m_RxAntennaPath[c] = S16(e.rx[c].antennaPath);
            carrier.m_RxPllId[c] = S16(e.rx[c].pllId);
            // An antenna number delivered by the handset is kept. Only when it is still kFtmUnset
            // is it looked up from the device, signal path and antenna path, which must therefore
            // be filled first.
            if (e.rx[c].antennaNumber == kFtmUnset)
                e.rx[c].antennaNumber = LookupAntennaNumber(e.rx[c].device, e.rx[c].signalPath, e.rx[c].antennaPath);
        }
        carrier.m_TxDevice = S16(e.tx.device);
        carrier.m_TxSignalPath = S16(e.tx.signalPath);
        carrier.m_TxAntennaPath = S16(e.tx.antennaPath);
        carrier.m_TxPllId = S16(e.tx.pllId);
        if (e.tx.antennaNumber == kFtmUnset)
            e.tx.antennaNumber = LookupAntennaNumber(e.tx.device, e.tx.signalPath, e.tx.antennaPath);
    } else {
        for (std::size_t c = 0; c < 4; ++c) {
            entry.rx[c].device = U16(carrier.m_RxDevice[c]);
            entry.rx[c].signalPath = U16(carrier.m_RxSignalPath[c]);
            entry.rx[c].antennaPath = U16(carrier.m_RxAntennaPath[c]);
            entry.rx[c].pllId = U16(carrier.m_RxPllId[c]);
            entry.rx[c].antennaNumber = U16(carrier.m_RxAntennaNumber[c]);
        }
        entry.tx.device = U16(carrier.m_TxDevice);
        entry.tx.signalPath = U16(carrier.m_TxSignalPath);
        entry.tx.antennaPath = U16(carrier.m_TxAntennaPath);
        entry.tx.pllId = U16(carrier.m_TxPllId);
        entry.tx.antennaNumber = U16(carrier.m_TxAntennaNumber);
    }
    // The path list is built from the allocation just stored, so this has to follow both branches.
    // Secondary carriers are left to ConfigureRadio, which switches only for the active one.
    if (index == 0) {
        RebuildPathList(0);
        SwitchMultiplexerPath(m_PathList, 0, 0, useRecommended && m_Carriers.front().receiveOnly);
    }
    return true;
}

// Writes the request as a flat run of blocks, carrier by carrier: the receive chains in rising
// order, then the transmitter, then a second transmitter if there is one.
// QueryRecommendedRadioAllocation hands the answer out in this same order, so a change to the
// order or the conditions here must be repeated there.
bool KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::PackRecommendedAllocationRequest(List& request) {
    const bool scs = RepositoryHas(FunctionalIDs::SCS_KHz_Info.key.c_str());
    FtmPropertyWorkList list(kFtmGrowableListItems);
    std::int64_t counter7 = -1;
    std::int64_t counter3 = -1;
    for (RadioCarrierEntry& c : m_Carriers) {
        c.tx.device = c.tx.signalPath = kFtmUnset;
        for (std::size_t chain = 0; chain < 2; ++chain)
            c.rx[chain].device = c.rx[chain].signalPath = kFtmUnset;
        // Technologies 7 and 3 are numbered separately, from 0, in list order; others keep their
        // stored index. Carriers with technologies 7, 3 and 7 get the indexes 0, 0 and 1. The
        // counters start at -1 because they are raised before use.
        std::int64_t index = c.storedIndex;
        if (c.technology == 7)
            index = ++counter7;
        else if (c.technology == 3)
            index = ++counter3;
        c.requestIndex = static_cast<std::uint32_t>(index);

        const std::uint32_t tech = c.technology;
        const bool nr = tech == 7;
        // The head of a block: sub-id, technology, [18], index, band, channel.
        auto head = [&](std::uint32_t channel, bool special) {
            list.Add(1, c.carrierSubId);
            list.Add(2, tech);
            if (special && c.specialMode != 0 && tech == 3)
                list.Add(18, 1);
            list.Add(8, c.requestIndex);
            list.Add(3, c.bandNumber);
            list.Add(4, channel);
        };
        // The bandwidth goes out only for technologies 3, 7 and 8 unless the caller forces it, as
        // the second transmitter's block does. An extraValue of -1 means there is none, and
        // property 21 is then left out.
        auto bandwidthAndExtra = [&](bool always) {
            if (always || tech == 3 || tech == 7 || tech == 8)
                list.Add(5, c.channelBandwidthKHz);
            if (nr && c.extraValue != -1)
                list.AddSigned(21, c.extraValue);
        };
        auto spacing = [&] {
            if (nr && scs)
                list.AddSigned(22, static_cast<std::int32_t>(c.subcarrierSpacingHz));
        };
        auto rxBlock = [&](std::uint64_t chainValue, std::uint64_t v9, std::uint64_t v10) {
            head(c.dlChannel, true);
            bandwidthAndExtra(false);
            list.Add(6, 1);
            list.Add(7, chainValue);
            list.Add(9, v9);
            list.Add(10, v10);
            spacing();
        };

        // With four chains, properties 7, 9 and 10 of the receive blocks run (0,1,1), (1,2,1),
        // (2,2,1), (3,2,1) for technology 7 and (0,0,1), (1,0,2), (2,2,2), (3,2,2) for technology
        // 3. Chains 2 and 3 are requested as a pair, so a count of 3 also produces both blocks.
        rxBlock(0, nr ? 1 : 0, 1);
        if (!c.singleChain) {
            rxBlock(1, nr ? 2 : 0, nr ? 1 : 2);
            if (c.extraChains && c.chainCount > 2) {
                if (tech == 3 || tech == 7) {
                    rxBlock(2, 2, nr ? 1 : 2);
                    rxBlock(3, 2, nr ? 1 : 2);
                } else if (tech == 1) {
                    for (std::uint64_t chain : {2u, 3u}) {
                        head(c.dlChannel, false);
                        list.Add(6, 1);
                        list.Add(7, chain);
                        list.Add(9, 2);
                        list.Add(10, 2);
                    }
                }
            }
        }
        // Property 6 tells the directions apart: 1 in the receive blocks, 2 in the transmit
        // blocks, which also carry the uplink channel in place of the downlink one.
        if (!c.receiveOnly) {
            head(c.ulChannel, true);
            bandwidthAndExtra(false);
            list.Add(6, 2);
            list.Add(7, 0);
            list.Add(9, 1);
            list.Add(10, 1);
            spacing();
            if (c.secondTransmitter) {
                head(c.ulChannel, false);
                bandwidthAndExtra(true);
                list.Add(6, 2);
                list.Add(7, 1);
                list.Add(9, 1);
                list.Add(10, 1);
                spacing();
            }
        }
    }
    // Property 17 belongs to the request as a whole, not to a block, so it is added once after all
    // carriers. A 17 in the answer is likewise stored on the first carrier.
    if (!m_Carriers.empty() && m_Carriers.front().executionTimeFlag)
        list.Add(17, 0);
    if (list.PackInto(request))
        return true;
    m_Log.Error(0,
                "KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::QueryRecommendedRadioAllocation: the request "
                "needs %zu properties, more than the %u of the request buffer; nothing was sent",
                list.Size(), FTM_RF_TEST_MAX_PROPERTIES);
    return false;
}

// Sends one request for all carriers and spreads the answer over their entries. False means the
// request did not fit, the call failed or reported an error, or the answer was too short; no
// allocation from the answer has been stored in those cases. When the request does not fit,
// ftmError is left as it was.
bool KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::QueryRecommendedRadioAllocation(XRAL_HANDLE handle,
                                                                                           std::uint32_t* ftmError) {
    if (!PackRecommendedAllocationRequest(*m_Request))
        return false;
    m_AllocationError = 0;
    m_AllocationStatus = 0;
    const bool ok = XRAL_FTM_RF_TEST_CMD_QUERY_RECOMMENDED_RADIO_ALLOCATION(
                        handle, m_Request.get(), m_AllocationResponse.get(), &m_AllocationError,
                        &m_AllocationStatus) == 1;
    if (ftmError != nullptr)
        *ftmError = m_AllocationError;
    if (!ok || m_AllocationError != 0)
        return false;

    // The answer is sorted into one list per property type. No block number is read from it, so
    // position alone links the values: the third 12, the third 13 and the third 14 describe the
    // same block.
    std::vector<std::uint16_t> devices, signalPaths, antennaPaths, antennaNumbers, pllIds, valuesA, valuesB;
    const List& response = *m_AllocationResponse;
    // An unusable count gives 0 items, which leaves the lists empty and makes the size test below
    // fail as soon as there is a carrier.
    const std::uint32_t items = FtmReadableItems(response, FTM_RF_TEST_MAX_PROPERTIES);
    IGlobalRepository* repository = GetGlobalRepository();
    for (std::uint32_t i = 0; i < items; ++i) {
        const auto value = static_cast<std::uint16_t>(response.properties[i].value);
        switch (response.properties[i].type) {
            case 12:
                devices.push_back(value);
                break;
            case 13:
                signalPaths.push_back(value);
                break;
            case 14:
                antennaPaths.push_back(value);
                break;
            case 15:
                antennaNumbers.push_back(value);
                break;
            case 16:
                pllIds.push_back(value);
                repository->SetLong(FunctionalIDs::PLL_ID_info.key, 1, 3);
                break;
            case 24:
                valuesA.push_back(value);
                break;
            case 25:
                valuesB.push_back(value);
                break;
            case 17:
                if (!m_Carriers.empty())
                    m_Carriers.front().allocationExecutionTimeUs = FtmLow32(response.properties[i].value);
                break;
            default:
                break;
        }
    }

    // The blocks the answer must hold (a lower bound: three tuned chains get
    // two extra blocks in the request and in the distribution but are not
    // counted here).
    std::size_t expected = 0;
    // A technology 7 carrier with four chains and a transmitter needs 1 + 1 + 2 + 1 = 5 blocks.
    // The block of a second transmitter is not part of this minimum either.
    for (const RadioCarrierEntry& c : m_Carriers) {
        const bool extraTech = c.technology == 1 || c.technology == 3 || c.technology == 7;
        expected += 1;
        if (!c.singleChain) {
            expected += 1;
            if (extraTech && c.extraChains && c.chainCount == 4)
                expected += 2;
        }
        if (!c.receiveOnly)
            expected += 1;
    }
    // Device and signal path are required for each expected block and must come in equal numbers,
    // or the positions would no longer match. The other lists may be shorter.
    if (devices.size() < expected || signalPaths.size() < expected || devices.size() != signalPaths.size())
        return false;

    std::size_t k = 0;
    // A list that ends before this position leaves the field at its earlier value. That is how an
    // antenna number can stay kFtmUnset and be looked up afterwards by ApplyCarrierAllocation.
    auto take = [&](FtmRadioAllocation& slot, std::size_t at) {
        auto from = [at](const std::vector<std::uint16_t>& list, std::uint16_t& field) {
            if (at < list.size())
                field = list[at];
        };
        from(devices, slot.device);
        from(signalPaths, slot.signalPath);
        from(antennaPaths, slot.antennaPath);
        from(antennaNumbers, slot.antennaNumber);
        from(pllIds, slot.pllId);
        from(valuesA, slot.pathValueA);
        from(valuesB, slot.pathValueB);
    };
    // The block number k runs on across carriers. If the first carrier has two chains and a
    // transmitter, it takes blocks 0, 1 and 2, and a receive-only, single-chain second carrier
    // takes block 3. With three tuned chains two extra blocks are still consumed, because two were
    // requested; taking one would shift everything after it.
    for (RadioCarrierEntry& c : m_Carriers) {
        const bool extraTech = c.technology == 1 || c.technology == 3 || c.technology == 7;
        take(c.rx[0], k++);
        if (!c.singleChain) {
            take(c.rx[1], k++);
            if (extraTech && c.extraChains && c.chainCount > 2) {
                take(c.rx[2], k);
                take(c.rx[3], k + 1);
                k += 2;
            }
        }
        if (!c.receiveOnly) {
            take(c.tx, k++);
            if (c.secondTransmitter)
                take(c.tx2, k++);
        }
    }
    return true;
}

// Turns the settled carriers into the flat list that SendRadioConfigure writes out: first an entry
// per receive chain of each downlink carrier, then one transmit entry per uplink carrier. Two
// chains and a transmitter on one carrier give three entries. It must run after the allocation, as
// it copies devices and paths by value.
void KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::BuildRadioConfigEntries(
    const Inputs& inputs, const FtmFrequencyAdjustment& adjustment, bool configureTx) {
    m_Entries.clear();
    RadioConfigEntry common;
    common.fullDuty = inputs.m_TxDutyCycleContinuous != 0;
    common.nsValue = static_cast<std::int32_t>(inputs.m_NSValue);
    common.powerClassOverride = inputs.m_ULPowerClassOverride;
    common.stateFlag = 1;
    if (!m_Carriers.empty() && m_Carriers.front().frequencyAdjust) {
        common.hasFrequencyOffset = true;
        common.frequencyOffset = adjustment.frequencyOffset;
    }

    // With no carriers, the unsigned subtraction wraps to 4294967295 and the minimum no longer
    // limits anything. The loop's own test against m_Carriers.size() is what keeps that case from
    // reading an entry.
    const std::uint32_t lastDl = std::min<std::uint32_t>(LastCarrier(inputs.m_DLCAType),
                                                         static_cast<std::uint32_t>(m_Carriers.size()) - 1);
    for (std::uint32_t i = 0; i < m_Carriers.size() && i <= lastDl; ++i) {
        const RadioCarrierEntry& c = m_Carriers[i];
        const KORA_SUB6_CC_Data& cc = inputs.m_CarrierData[i];
        for (std::uint32_t s = 0; s < c.chainCount && s < 4; ++s) {
            RadioConfigEntry e = OfCarrier(common, cc);
            e.kind = RadioConfigEntry::Kind::ReceiveChain;
            e.carrierIndex = i;
            e.device = c.rx[s].device;
            e.signalPath = c.rx[s].signalPath;
            e.antennaPath = c.rx[s].antennaPath;
            e.pllId = c.rx[s].pllId;
            e.pathValueA = c.rx[s].pathValueA;
            e.pathValueB = c.rx[s].pathValueB;
            e.bandId = BandId(cc.m_Band);
            // m_PointA selects which channel number is used. The same flag makes
            // SendRadioConfigure add the bandwidth-part offset, so the two must agree within one
            // configuration.
            e.channel = m_PointA ? cc.m_DLPointAChannel : cc.m_DLChannel;
            m_Entries.push_back(e);
        }
    }
    if (!configureTx)
        return;
    const std::uint32_t lastUl = LastCarrier(inputs.m_ULCAType);
    for (std::uint32_t j = 0; j <= lastUl && j < m_Carriers.size(); ++j) {
        const RadioCarrierEntry& c = m_Carriers[j];
        const KORA_SUB6_CC_Data& cc = inputs.m_CarrierData[j];
        RadioConfigEntry e = OfCarrier(common, cc);
        e.kind = RadioConfigEntry::Kind::Transmit;
        e.carrierIndex = j;
        e.device = c.tx.device;
        e.signalPath = c.tx.signalPath;
        e.antennaPath = c.tx.antennaPath;
        e.pllId = c.tx.pllId;
        e.pathValueA = c.tx.pathValueA;
        e.pathValueB = c.tx.pathValueB;
        e.bandId = BandId(cc.m_Band);
        e.channel = m_PointA ? cc.m_ULPointAChannel : cc.m_ULChannel;
        m_Entries.push_back(e);
    }
}

// Writes m_Entries into one request and hands it to the library, so BuildRadioConfigEntries must
// have run first. Several properties are sent only if their key is in the repository, which is
// looked up once before the loop so that all entries get the same set.
bool KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::SendRadioConfigure(XRAL_HANDLE handle, List* response,
                                                                              std::uint32_t* ftmError) {
    const bool scs = RepositoryHas(FunctionalIDs::SCS_KHz_Info.key.c_str());
    // The two path values come from the handset's recommendation, so they are sent only when that
    // mode was used, even if the key is present.
    const bool pathValues = RepositoryHas(FunctionalIDs::NB_ID_Info.key.c_str()) && m_UseRecommended;
    const bool ndr = RepositoryHas(FunctionalIDs::NDRSTATE.key.c_str());
    FtmPropertyWorkList list;
    for (const RadioConfigEntry& e : m_Entries) {
        const bool tx = e.kind == RadioConfigEntry::Kind::Transmit;
        // The first property carries both the direction, through its type, and the carrier index,
        // through its value: receive entries of carrier 1 begin with (1, 1), its transmit entry
        // with (2, 1).
        list.Add(tx ? 2 : 1, e.carrierIndex);
        list.AddSigned(5, e.bandId);
        list.Add(6, e.channel);
        list.AddSigned(7, e.channelBandwidthKHz);
        if (scs)
            list.Add(26, static_cast<std::uint32_t>(e.subcarrierSpacingHz));
        list.Add(3, e.device);
        list.Add(9, e.signalPath);
        list.Add(18, e.pllId);
        list.Add(10, e.antennaPath);
        if (pathValues) {
            list.Add(35, e.pathValueA);
            list.Add(36, e.pathValueB);
        }
        list.Add(8, e.fullDuty ? 1 : 0);
        list.Add(17, 0);
        list.Add(22, 0);
        if (ndr)
            list.Add(28, 1);
        if (m_PointA)
            list.Add(23, e.bandwidthPartOffset);
        if (tx) {
            if (e.hasFrequencyOffset)
                list.AddSigned(11, e.frequencyOffset);
            if (m_ExecutionTime)
                list.Add(19, 0);
            list.AddSigned(30, e.nsValue);
            // -1 stands for no override, so the property is left out rather than sent with that
            // value.
            if (e.powerClassOverride != -1)
                list.AddSigned(33, e.powerClassOverride);
        }
    }
    if (!SendRequest("SendRadioConfigure", list))
        return false;
    return XRAL_FTM_RF_TEST_CMD_RADIO_CONFIGURE(handle, 0, 6, m_Request.get(), response, ftmError,
                                                &m_UnusedStatus) == 1;
}
