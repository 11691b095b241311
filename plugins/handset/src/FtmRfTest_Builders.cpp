// The command builders: capability query, technology start and stop, drop
// radio, transmit control, the receive measurements, the transmit
// measurement, the wait for trigger and the unified transmit information.
#include <algorithm>

#include "BandHelper.h"
#include "GlobalRepository.h"
#include "KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager.h"
#include "KORA_Utility_Vantor_Frequency_Manager.h"
#include "PhoneControlIDs.h"
#include "XRAL_Api.h"

namespace {

constexpr char kManager[] = "KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager";
constexpr std::uint32_t kNrSub6 = 7;

// The highest carrier index of a count field, bounded by the ten blocks.
std::uint32_t LastCarrier(std::int32_t highestIndex) {
    // The result is an inclusive bound (i <= last), so a field of 0 gives one block and 3 gives
    // four. A negative field falls to 0, so carrier 0 is written in any case; 12 is cut to 9.
    return static_cast<std::uint32_t>(std::clamp(highestIndex, 0, 9));
}

std::uint32_t ActiveCarrier(const KORA_Algorithm_Vantor_SUB6_Inputs& inputs) {
    return static_cast<std::uint32_t>(std::clamp(inputs.m_ActiveCarrier, 0, 9));
}

bool Tuned(std::uint16_t mask, std::uint32_t chain) {
    return ((mask >> chain) & 1u) != 0;
}

}  // namespace

// One block of a receive measurement.
struct KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::RxEntry {
    std::uint32_t carrier = 0;
    std::uint16_t device = kFtmUnset;
    std::uint64_t countValue = 1;
    bool switch4 = false;
    bool switch13 = false;
    bool hasExpectedLevel = true;
    std::int64_t expectedLevel = 0;  // tenths of dBm
    std::uint64_t rawLevel = 0;
    bool switch10 = false;
    bool switch11 = false;
    bool switch12 = false;
    bool cw = false;
    double cwFrequencyHz = 0.0;
    bool switch43 = false;
    bool switch65 = false;
};

// Appends one block flat to the list, so several blocks can stand one behind the other, each
// opened by its carrier and device. Several switches are expressed by the mere presence of a
// property whose value is 0; one that is off must therefore be left out, not written as 0.
void KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::AppendRxEntry(FtmPropertyWorkList& list,
                                                                        const RxEntry& e) const {
    list.Add(1, e.carrier);
    list.Add(2, e.device);
    list.Add(26, e.countValue);
    if (e.switch4)
        list.Add(4, 1);
    if (e.switch13)
        list.Add(13, 0);
    list.Add(5, 0);
    if (e.hasExpectedLevel)
        list.AddSigned(3, e.expectedLevel);
    else
        list.Add(17, e.rawLevel);
    if (e.switch10)
        list.Add(10, 0);
    if (e.switch11)
        list.Add(11, 0);
    if (e.switch12)
        list.Add(12, 0);
    if (e.cw) {
        list.Add(40, 0);
        list.AddDouble(41, e.cwFrequencyHz);
    }
    if (e.switch43)
        list.Add(43, 0);
    // This switch belongs to the manager, not to the block, so it applies to all blocks alike.
    // ReadRxChainResults and ReadProperty24Milli look for the time under the same number, 24.
    if (m_ExecutionTime)
        list.Add(24, 0);
    if (e.switch65)
        list.Add(65, 1);
}

// The return value reports only that the call itself returned 1. m_Capability is refreshed only if
// both codes are zero as well, so a caller who needs a current record must also look at
// m_CapabilityError and m_CapabilityStatus.
bool KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::QueryRadioConfigureCapability(XRAL_HANDLE handle) {
    FtmPropertyWorkList list(kFtmGrowableListItems);
    const std::int64_t command = 1;
    const std::uint64_t qualifier = 0xFFFF;
    if (command != 0)
        list.AddSigned(1, command);
    if (qualifier != 0)
        list.Add(2, qualifier);
    // Both codes start at a non-zero value, so a call that returns without writing them is not
    // mistaken for a success by the test for zero below.
    m_CapabilityError = 999;
    m_CapabilityStatus = 999;
    // The early return matters because m_Request is shared: going on after a failed packing could
    // send what an earlier builder left there under this command.
    if (!SendRequest("QueryRadioConfigureCapability", list))
        return false;
    const bool ok = XRAL_FTM_RF_TEST_CMD_COMMAND_CAPABILITY_QUERY(handle, 0, 7, m_Request.get(),
                                                                  m_CapabilityResponse.get(), &m_CapabilityError,
                                                                  &m_CapabilityStatus) == 1;
    if (ok && m_CapabilityError == 0 && m_CapabilityStatus == 0) {
        ReadCapability(*m_CapabilityResponse, m_Capability);
        IGlobalRepository* repository = GetGlobalRepository();
        // All 64 bits are kept since bit 35 lies above the low word: 0x800000000 has only that bit
        // set and writes only the NB_ID_Info key. A clear bit writes nothing, so an earlier
        // repository value stays.
        const std::uint64_t bits = m_Capability.property4;
        if (((bits >> 26) & 1u) != 0)
            repository->SetLong(FunctionalIDs::SCS_KHz_Info.key, 1, 3);
        if (((bits >> 35) & 1u) != 0)
            repository->SetLong(FunctionalIDs::NB_ID_Info.key, 1, 3);
        if (((bits >> 28) & 1u) != 0)
            repository->SetLong(FunctionalIDs::NDRSTATE.key, 1, 3);
    }
    return ok;
}

bool KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::StartStopTechnology(XRAL_HANDLE handle, bool start,
                                                                               List* response,
                                                                               std::uint32_t* result) {
    if (result != nullptr)
        *result = 0;
    FtmPropertyWorkList list;
    list.Add(25, start ? 1 : 2);
    list.Add(22, 0);
    SendRequest("StartStopTechnology", list);
    return XRAL_FTM_RF_TEST_CMD_RADIO_CONFIGURE(handle, 0, 6, m_Request.get(), response, result, &m_UnusedStatus) ==
           1;
}

bool KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::DropRadio(XRAL_HANDLE handle, List* response,
                                                                     std::uint32_t* result) {
    if (result != nullptr)
        *result = 0;
    FtmPropertyWorkList list;
    // The empty list still has to be packed: it replaces the properties the previous builder left
    // in m_Request, which this radio configuration call would otherwise repeat.
    SendRequest("DropRadio", list);
    return XRAL_FTM_RF_TEST_CMD_RADIO_CONFIGURE(handle, 0, 6, m_Request.get(), response, result, &m_UnusedStatus) ==
           1;
}

// Builds one block per uplink carrier and sends them in a single call. Power, RB range, waveform
// and duty cycle are the carrier's own, while action, modulation and NS value are common to the
// request.
bool KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::ControlTx(XRAL_HANDLE handle, const Inputs& inputs,
                                                                     std::uint8_t action, List* response,
                                                                     std::uint32_t* result) {
    FtmPropertyWorkList list;
    const std::uint32_t last = LastCarrier(inputs.m_ULCAType);
    for (std::uint32_t i = 0; i <= last; ++i) {
        const KORA_SUB6_CC_Data& cc = inputs.m_CarrierData[i];
        list.Add(1, i);
        list.Add(2, TxDevice(i));
        list.Add(3, action);
        // CP-OFDM is sent as 10 and DFT-S-OFDM as 11. For another waveform only this property is
        // dropped; the rest of the block still goes out.
        if (cc.m_OfdmType == NR5G_UL_WAVEFORM_CP_OFDM || cc.m_OfdmType == NR5G_UL_WAVEFORM_DFT_S_OFDM)
            list.Add(8, cc.m_OfdmType == NR5G_UL_WAVEFORM_CP_OFDM ? 10 : 11);
        else
            m_Log.Error(0, "%s::ControlTx: waveform %d of carrier %u has no waveform code; property 8 left out",
                        kManager, static_cast<int>(cc.m_OfdmType), i);
        if (inputs.m_ULModulationType >= 0 && inputs.m_ULModulationType <= 4)
            list.AddSigned(11, inputs.m_ULModulationType);
        else
            m_Log.Error(0, "%s::ControlTx: modulation %d of carrier %u has no code; property 11 left out", kManager,
                        inputs.m_ULModulationType, i);
        list.AddDouble(4, cc.m_ULPower * 10.0);
        list.Add(5, cc.m_ULRBStart);
        list.Add(7, cc.m_ULRBNumberOf);
        list.AddSigned(9, inputs.m_NSValue);
        // Continuous transmission overrides the pattern and is expressed by leaving property 12
        // out. The value 10 marks that case, so a pattern of 10 is omitted as well, while a
        // pattern of 0 is sent.
        const std::int32_t dutyCode = cc.m_TxDutyCycleContinuous != 0 ? 10 : cc.m_TxDutyCyclePattern;
        if (dutyCode != 10)
            list.AddSigned(12, dutyCode);
        if (m_ExecutionTime)
            list.Add(16, 0);
    }
    const std::uint32_t active = ActiveCarrier(inputs);
    // The path is switched before the command goes out, so the antenna is connected when
    // transmission begins. The transmit carrier is capped at the last one in the request: active 3
    // with last 1 uses carrier 1. m_PathList is taken as it stands and must already name the
    // receive chains.
    SwitchMultiplexerPath(m_PathList, active, std::min(last, active), false);
    if (!SendRequest("ControlTx", list))
        return false;
    return XRAL_FTM_RF_TEST_CMD_TX_CONTROL(handle, 0, 6, m_Request.get(), response, result, &m_UnusedStatus) == 1;
}

bool KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::MeasureRxFrequencyError(XRAL_HANDLE handle,
                                                                                   const Inputs& inputs,
                                                                                   bool cwSwitch, List* response,
                                                                                   std::uint32_t* result) {
    const KORA_SUB6_CC_Data& first = inputs.m_CarrierData[0];
    RxEntry entry;
    entry.carrier = 0;
    entry.device = RxDevice(0, 0);
    entry.countValue = 1;
    entry.expectedLevel = -850;
    entry.cw = cwSwitch;
    // Both terms are brought to hertz before adding: 3500 MHz with an offset of 10 kHz gives
    // 3500010000.0. The value is sent only when cwSwitch is set.
    entry.cwFrequencyHz = inputs.m_CarrierData[ActiveCarrier(inputs)].m_DLFrequencyMHz * 1000000.0 +
                          inputs.m_RxFreqErrCwOffsetKHz * 1000.0;
    entry.switch43 = true;
    entry.rawLevel = first.m_OverrideLnaState != 0 ? first.m_LnaState : 0;
    FtmPropertyWorkList list;
    AppendRxEntry(list, entry);
    if (!SendRequest("MeasureRxFrequencyError", list))
        return false;
    // The receive command gets the caller's result as its last output, after m_UnusedError;
    // ControlTx passes result first and m_UnusedStatus last. The argument order must not be copied
    // from one to the other.
    return XRAL_FTM_RF_TEST_CMD_RX_MEASURE(handle, 0, 6, m_Request.get(), response, &m_UnusedError, result) == 1;
}

// Runs up to two requests: an optional one over the downlink carriers when an LNA override is in
// use, then the measurement of the active carrier. The second is attempted even if the first
// failed, and true needs both to succeed. With skip at 1 nothing is switched or sent.
bool KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::MeasureRx(XRAL_HANDLE handle,
                                                                     const std::int32_t (&selection)[10],
                                                                     const Inputs& inputs, std::uint8_t skip,
                                                                     List* response, std::uint32_t* result) {
    if (skip == 1)
        return false;
    const std::uint32_t active = ActiveCarrier(inputs);
    const KORA_SUB6_CC_Data& activeBlock = inputs.m_CarrierData[active];
    // The fraction is dropped before scaling, so the level is a whole dBm in tenths: -85.7 becomes
    // -85 and then -850. The active carrier's level serves the blocks of the other carriers too.
    const std::int64_t expectedLevel = FtmPropertyWorkList::TruncateTowardZero(activeBlock.m_DLPower) * 10;
    bool ok = true;
    // The measured chains of a carrier: tuned and selected, each with its
    // device, the expected level and the LNA value when it is overridden.
    auto chainEntries = [&](std::uint32_t carrier, const auto& addEntry) {
        const KORA_SUB6_CC_Data& cc = inputs.m_CarrierData[carrier];
        for (std::uint32_t j = 0; j < 4; ++j) {
            // A chain needs its bit in both masks: tuned 7 with selected 5 leaves chains 0 and 2.
            if (!Tuned(cc.m_TuneRxChainMask, j) || !Tuned(cc.m_SelectedRxChainMask, j))
                continue;
            RxEntry entry;
            entry.carrier = carrier;
            entry.device = RxDevice(carrier, j);
            entry.expectedLevel = expectedLevel;
            entry.rawLevel = cc.m_OverrideLnaState != 0 ? cc.m_LnaState : 0;
            addEntry(entry, j);
        }
    };

    // Non-contiguous LNA pass.
    if (inputs.m_SetNonContLnaOverride && selection[active] == 1) {
        FtmPropertyWorkList list;
        bool anyOverride = false;
        const std::uint32_t last = LastCarrier(inputs.m_DLCAType);
        for (std::uint32_t i = 0; i <= last; ++i) {
            // Set once the carrier contributes a block. Without it, an override on a carrier with
            // no measured chain would be enough to trigger the pass.
            bool used = false;
            chainEntries(i, [&](const RxEntry& entry, std::uint32_t) {
                AppendRxEntry(list, entry);
                used = true;
            });
            anyOverride = anyOverride || (used && inputs.m_CarrierData[i].m_OverrideLnaState != 0);
        }
        if (anyOverride) {
            // A list that cannot be packed ends the expression before the call. The failure is
            // kept in ok instead of being returned, so the main pass still runs.
            ok = SendRequest("MeasureRx", list) &&
                 XRAL_FTM_RF_TEST_CMD_RX_MEASURE(handle, 0, 6, m_Request.get(), response, &m_UnusedError,
                                                 result) == 1;
        }
    }

    // Main pass, the active carrier only.
    m_PathList.clear();
    FtmPropertyWorkList list;
    if (activeBlock.m_MeasRxLevel || activeBlock.m_MeasEstSen) {
        chainEntries(active, [&](RxEntry entry, std::uint32_t chain) {
            entry.switch4 = true;
            entry.countValue = inputs.m_MeasEstSenMeasCount;
            entry.switch65 = inputs.m_ActionDroopCompensation;
            entry.switch10 = entry.switch11 = entry.switch12 = activeBlock.m_MeasEstSen;
            AppendRxEntry(list, entry);
            m_PathList.push_back(static_cast<int>(chain));
        });
    }
    // m_PathList now names the measured chains in block order, and they supply the receive
    // antennas. Since reception is false, the primary antenna is the transmit antenna of carrier
    // 0, and an empty chain list is accepted.
    SwitchMultiplexerPath(m_PathList, active, 0, false);
    if (!SendRequest("MeasureRx", list))
        return false;
    // The call stands before ok in the expression; the other way round, a failed first pass would
    // suppress the measurement.
    return XRAL_FTM_RF_TEST_CMD_RX_MEASURE(handle, 0, 6, m_Request.get(), response, &m_UnusedError, result) == 1 &&
           ok;
}

// Asks per uplink carrier only for the measurements that are switched on and whose power floor is
// reached. Property 2 holds the carrier and 3 the device, unlike ControlTx, where 1 and 2 do;
// ReadTxMeasureResults tells the carriers apart by property 2.
bool KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::MeasureTx(XRAL_HANDLE handle, const Inputs& inputs,
                                                                     const BaseInputs& base, List* response,
                                                                     std::uint32_t* result) {
    FtmPropertyWorkList list;
    const std::uint32_t last = LastCarrier(inputs.m_ULCAType);
    for (std::uint32_t i = 0; i <= last; ++i) {
        const double power = inputs.m_CarrierData[i].m_ULPower;
        list.Add(2, i);
        list.Add(3, TxDevice(i));
        list.Add(1, base.m_SelfTestMeasNumberOfAverage);
        list.Add(42, kNrSub6);
        list.Add(43, 0);
        // Each row ties a property to its switch and to the lowest power at which it is measured.
        // EvaluateSelfTestErrorMask uses the same seven numbers as types, so the two tables must
        // change together.
        const struct {
            std::uint32_t property;
            bool on;
            double limit;
        } measurements[] = {
            {4, inputs.m_SelfTestMeasULPower, base.m_SelfTestTxPowerLimit},
            {5, inputs.m_SelfTestMeasEvm, base.m_SelfTestEvmLimit},
            {6, inputs.m_SelfTestMeasAclr, base.m_SelfTestAclrLimit},
            {7, inputs.m_SelfTestMeasVswr, base.m_SelfTestVswrLimit},
            {178, inputs.m_SelfTestMeasSem, base.m_SelfTestSemLimit},
            {183, inputs.m_SelfTestMeasObw, base.m_SelfTestObwLimit},
            {10, inputs.m_SelfTestMeasSpecFlat, base.m_SelfTestSpecFlatLimit},
        };
        for (const auto& m : measurements) {
            // The limit is inclusive: with a limit of 10.0, a carrier set to 10.0 is measured and
            // one set to 9.9 is not, so the blocks of one request can differ.
            if (m.on && power >= m.limit)
                list.Add(m.property, 0);
        }
        if (m_ExecutionTime)
            list.Add(128, 0);
    }
    if (!SendRequest("MeasureTx", list))
        return false;
    return XRAL_FTM_RF_TEST_CMD_TX_MEASURE(handle, m_Request.get(), response, result, &m_UnusedStatus) == 1;
}

bool KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::SendWaitTrigger(XRAL_HANDLE handle, std::uint32_t carrier,
                                                                           std::uint32_t chain, double waitValue,
                                                                           std::uint32_t triggerParameter,
                                                                           List* response, std::uint32_t* result) {
    m_PathList.clear();
    const RadioCarrierEntry* entry = Carrier(carrier);
    FtmPropertyWorkList list(kFtmGrowableListItems);
    list.Add(1, entry != nullptr ? entry->carrierSubId : 0);
    list.Add(2, entry != nullptr ? entry->technology : kNrSub6);
    list.Add(4, carrier);
    // The cast makes the number signed before it is widened: 0xFFFF goes out as -1 instead of
    // 65535.
    list.AddSigned(5, static_cast<std::int16_t>(RxDevice(0, chain)));
    list.AddSigned(6, FtmPropertyWorkList::TruncateTowardZero(waitValue) * 10);
    list.Add(7, 0);
    list.Add(8, triggerParameter);
    m_PathList.push_back(static_cast<int>(chain));
    SwitchMultiplexerPath(m_PathList, carrier, 0, false);
    if (!SendRequest("SendWaitTrigger", list))
        return false;
    return XRAL_FTM_RF_TEST_CMD_WAIT_TRIGGER(handle, m_Request.get(), response, &m_UnusedError, result) == 1;
}

// Sends one entry per uplink carrier. ReadUnifiedTxInfo reads the answer through the same numbers:
// 8 for the carrier, 19 for the maximum power and 24 for the power class.
bool KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager::QueryUnifiedTxInfo(XRAL_HANDLE handle,
                                                                              const Inputs& inputs, List* response,
                                                                              std::uint32_t* result,
                                                                              std::uint32_t* status) {
    // The twelve 64-bit fields of one entry of the query.
    struct Entry {
        std::int64_t subId = 0;
        std::int64_t technology = kNrSub6;
        std::int64_t band = 0;
        std::int64_t ulPointAChannel = 0;
        std::int64_t carrier = 0;
        std::int64_t bandwidthKHz = 0;
        std::int64_t limitA = -1;
        std::int64_t limitB = -1;
        std::int64_t reserved[4] = {0, 0, 0, 0};
    };
    FtmPropertyWorkList list(kFtmGrowableListItems);
    const std::uint32_t last = LastCarrier(inputs.m_ULCAType);
    for (std::uint32_t i = 0; i <= last; ++i) {
        const KORA_SUB6_CC_Data& cc = inputs.m_CarrierData[i];
        std::uint32_t rfMode = 0;
        KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_Band_KORA_to_FTM(cc.m_Band, &rfMode);
        Entry e;
        e.band = CBandHelper::RFModeToBandNumber(static_cast<std::int32_t>(rfMode));
        e.ulPointAChannel = cc.m_ULPointAChannel;
        e.carrier = i;
        e.bandwidthKHz = static_cast<std::int64_t>(
            KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_Bandwidth_Enum_to_KHz(cc.m_Bandwidth));
        list.AddSigned(1, e.subId);
        list.AddSigned(2, e.technology);
        list.AddSigned(3, e.band);
        list.AddSigned(4, e.ulPointAChannel);
        list.AddSigned(8, e.carrier);
        // The technology decides which properties follow. Entries keep their default of 7 here, so
        // they carry the bandwidth in property 5 together with 24 and 19.
        if (e.technology == 2) {
            list.Add(16, 0);
            if (e.limitA != -1 || e.limitB != -1) {
                list.AddSigned(21, e.limitA);
                list.AddSigned(22, e.limitB);
            }
        } else if (e.technology == 3 || e.technology == 6 || e.technology == 7 || e.technology == 8) {
            list.AddSigned(5, e.bandwidthKHz);
            list.Add(24, 1);
            list.Add(19, 0);
        } else {
            list.Add(19, 0);
        }
    }
    if (!SendRequest("QueryUnifiedTxInfo", list))
        return false;
    return XRAL_FTM_UNIFIED_TX_INFO_QUERY(handle, m_Request.get(), response, result, status) == 1;
}
