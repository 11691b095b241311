// The manager's state, its shared helpers, the multiplexer switching and the
// calibration-path keys.
#include <algorithm>

#include "GlobalRepository.h"
#include "KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager.h"
#include "KORA_TestManager.h"
#include "XRAL_Api.h"

namespace {
constexpr char kManager[] = "KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager";
}  // namespace

// The request buffer made here is shared by the builders and filled anew for each command. Without
// a test manager for the session, m_SequenceManager is not assigned, and SwitchMultiplexerPath
// returns early when it is null.
KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager(
    void* session)
    : m_Request(std::make_unique<List>()),
      m_CapabilityResponse(std::make_unique<List>()),
      m_AllocationResponse(std::make_unique<List>()) {
    if (KORA_TestManager* tests = KORA_TestManager::GetTestManager(session))
        m_SequenceManager = tests->GetSequenceManagerHandle();
}

KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::~KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager() = default;

// Packs the list into m_Request and sends nothing itself; the builder makes the XRAL call
// afterwards. Packing can fail on the working list's capacity or on the request buffer's, so the
// message names both.
bool KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::SendRequest(const char* builder,
                                                                       const FtmPropertyWorkList& list) {
    if (list.PackInto(*m_Request))
        return true;
    m_Log.Error(0, "%s::%s: the request needs more than %zu properties (working list %zu, request buffer %u); "
                   "nothing was sent",
                kManager, builder, list.Size() + (list.Overflowed() ? 1 : 0), kFtmWorkListItems,
                FTM_RF_TEST_MAX_PROPERTIES);
    return false;
}

bool KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::RepositoryHas(const char* key) const {
    IGlobalRepository* repository = GetGlobalRepository();
    return repository != nullptr && repository->Exists(key);
}

// An unknown index gives null, which the helpers below turn into kFtmUnset, an empty list or
// false. The pointer leads into m_Carriers itself and must not be kept across a change of it.
const RadioCarrierEntry* KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::Carrier(std::uint32_t index) const {
    return index < m_Carriers.size() ? &m_Carriers[index] : nullptr;
}

// An unknown carrier or a chain above 3 gives kFtmUnset, which the builders write into the request
// as it is.
std::uint16_t KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::RxDevice(std::uint32_t carrier,
                                                                             std::uint32_t chain) const {
    const RadioCarrierEntry* entry = Carrier(carrier);
    return entry != nullptr && chain < 4 ? entry->rx[chain].device : kFtmUnset;
}

std::uint16_t KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::TxDevice(std::uint32_t carrier) const {
    const RadioCarrierEntry* entry = Carrier(carrier);
    return entry != nullptr ? entry->tx.device : kFtmUnset;
}

// Stores chain indices, not antenna numbers; SwitchMultiplexerPath translates them later. With
// antennas known for chains 0 and 2 only, the list is {0, 2}; an unknown carrier leaves it empty.
void KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::RebuildPathList(std::uint32_t carrier) {
    m_PathList.clear();
    const RadioCarrierEntry* entry = Carrier(carrier);
    if (entry == nullptr)
        return;
    for (int chain = 0; chain < 4; ++chain) {
        if (entry->rx[static_cast<std::size_t>(chain)].antennaNumber != kFtmUnset)
            m_PathList.push_back(chain);
    }
}

bool KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::GetRadioAllocationSummary(
    std::uint32_t carrier, RadioAllocationSummary& out) const {
    const RadioCarrierEntry* entry = Carrier(carrier);
    if (entry == nullptr)
        return false;
    std::uint16_t* v = out.values;
    *v++ = entry->tx.device;
    *v++ = entry->tx.signalPath;
    *v++ = entry->tx.antennaPath;
    *v++ = entry->tx.pllId;
    *v++ = entry->tx.antennaNumber;
    // The receive values are grouped by field, not by chain: after the five transmit values at 0
    // to 4 come the four devices at 5 to 8, the signal paths at 9 to 12, and so on up to 24. The
    // order of the members here fixes that layout.
    for (const auto member : {&FtmRadioAllocation::device, &FtmRadioAllocation::signalPath,
                              &FtmRadioAllocation::antennaPath, &FtmRadioAllocation::pllId,
                              &FtmRadioAllocation::antennaNumber}) {
        for (const FtmRadioAllocation& chain : entry->rx)
            *v++ = chain.*member;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Multiplexer

void KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::SwitchMultiplexerPath(const std::vector<int>& chains,
                                                                                 std::uint32_t rxCarrier,
                                                                                 std::uint32_t txCarrier,
                                                                                 bool reception) {
    KORA_SequenceMultiplexManager* multiplexer =
        m_SequenceManager != nullptr ? m_SequenceManager->GetMultiplexManager() : nullptr;
    if (multiplexer == nullptr || !multiplexer->Enabled())
        return;
    const RadioCarrierEntry* rx = Carrier(rxCarrier);
    // Turns a chain index into the antenna number on the receive carrier. A carrier or chain that
    // is not known yields kFtmUnset, so the receive list keeps one element per chain.
    auto rxAntenna = [&](int chain) -> int {
        if (rx == nullptr || chain < 0 || chain > 3)
            return kFtmUnset;
        return rx->rx[static_cast<std::size_t>(chain)].antennaNumber;
    };
    std::vector<int> primary;
    if (reception) {
        if (chains.empty()) {
            // No chain names an antenna: routing one on a guess could put the
            // tester on the wrong connector.
            m_Log.Error(0, "%s::SwitchMultiplexerPath: no receive chain is known for carrier %u; the multiplexer "
                           "was not switched",
                        kManager, rxCarrier);
            return;
        }
        primary.push_back(rxAntenna(chains.front()));
    } else {
        const RadioCarrierEntry* tx = Carrier(txCarrier);
        primary.push_back(tx != nullptr ? tx->tx.antennaNumber : kFtmUnset);
    }
    std::vector<int> receive;
    receive.reserve(chains.size());
    for (int chain : chains)
        receive.push_back(rxAntenna(chain));
    // Copied before the call because primary is moved from there and the error message still needs
    // the number.
    const int first = primary.front();
    if (!multiplexer->SwitchPath(std::move(primary), std::move(receive)))
        m_Log.Error(0, "%s::SwitchMultiplexerPath: the multiplexer failed to switch to antenna %d (carrier %u, %s)",
                    kManager, first, reception ? rxCarrier : txCarrier, reception ? "reception" : "transmission");
}

// ---------------------------------------------------------------------------
// Calibration-path keys

void CollectCalPathKeys(const FTM_UNIFIED_TX_RX_CAL_PATH_INFO& record, CalPathKeySet& keys) {
    // The counts come from the filled record, so this one and the path count below are capped at
    // the array sizes before they serve as loop bounds.
    const std::size_t bands = std::min<std::size_t>(record.bandCount, FTM_CAL_PATH_MAX_BANDS);
    for (std::size_t b = 0; b < bands; ++b) {
        const FTM_UNIFIED_CAL_BAND& band = record.bands[b];
        const std::size_t paths = std::min<std::size_t>(band.pathCount, FTM_CAL_PATH_MAX_PATHS);
        for (std::size_t p = 0; p < paths; ++p) {
            const FTM_UNIFIED_CAL_PATH& path = band.paths[p];
            CalPathKey key;
            key.device = path.rfmPathProperty.device;
            key.signalPath = path.rfmPathProperty.signalPath;
            key.antennaPath = path.rfmPathProperty.antennaPath;
            key.word = path.rfmPathProperty.word3;
            key.antennaNumber = path.pathBytes[0];
            keys.insert(key);
        }
    }
}

// Fetches the keys once. True means this call loaded them; false covers both a failed call and
// keys that are already present, so it is not an error by itself. After a failure the set stays
// empty and the next call tries again.
bool KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::LoadCalPathKeys(XRAL_HANDLE handle) {
    if (!m_CalPathKeys.empty())
        return false;
    FtmPropertyWorkList list;
    list.AddSigned(0, 18);
    list.Add(1, 1);
    list.Add(13, 0xFFFF);
    // This command has its own request type, separate from the shared m_Request, and is passed to
    // the call through a cast.
    auto request = std::make_unique<FtmCalPathRequestList>();
    list.PackInto(*request);
    auto record = std::make_unique<FTM_UNIFIED_TX_RX_CAL_PATH_INFO>();
    const bool ok = XRAL_FTM_GET_UNIFIED_TX_RX_CAL_PATH_INFO(
                        handle, reinterpret_cast<const FTM_RF_TEST_PROPERTY_LIST*>(request.get()), record.get()) == 1;
    if (ok)
        CollectCalPathKeys(*record, m_CalPathKeys);
    return ok;
}

std::uint16_t KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::LookupAntennaNumber(
    std::uint16_t device, std::uint16_t signalPath, std::uint16_t antennaPath) const {
    // Only the three fields looked up are filled; word and antennaNumber keep their defaults, so
    // what CalPathKeySet compares decides whether an entry is found. While no keys are loaded, the
    // answer is kFtmUnset.
    CalPathKey probe;
    probe.device = device;
    probe.signalPath = signalPath;
    probe.antennaPath = antennaPath;
    const auto found = m_CalPathKeys.find(probe);
    return found != m_CalPathKeys.end() ? found->antennaNumber : kFtmUnset;
}
