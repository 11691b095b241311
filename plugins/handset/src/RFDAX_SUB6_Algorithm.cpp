// What the handset RF algorithms share: state, log lines and carrier set-up.
#include <algorithm>
#include <cmath>
#include <string>

#include "BRIX_Exception.h"
#include "KORA_Device_Vantor_Mobile_RFDAX_SUB6_Algorithms.h"
#include "KORA_Utility_Vantor_Frequency_Manager.h"
#include "XRAL_Api.h"
#include "kora/win32_time.h"

using FM = KORA_Utility_Vantor_Frequency_Manager;

// Binds the algorithm to the state and the FTM manager of m_pDevice. Either pointer may come back
// null without failing Initialize, so PreSequence, Configure and Collect test the manager before
// they use it.
template <class Base>
void KORA_Device_Vantor_Mobile_RFDAX_SUB6_Algorithm<Base>::FetchShared(KORA_MobileAlgorithmKind kind) {
    m_pState = GetAlgorithmState(this->m_pDevice);
    m_pFtmRfTestManager = GetFtmRfTestManager(this->m_pDevice);
    if (m_pFtmRfTestManager != nullptr) {
        m_pFtmRfTestManager->SetLogServicesHelper(this->m_LogServicesHelper);
        m_pFtmRfTestManager->SetExecutionTimeFlag(TimingProfile());
    }
    if (m_pState != nullptr)
        ApplyInitializeResets(*m_pState, kind);
}

// Turns a CBRIX_Exception from body into one log line and a false result; other exception types
// pass through. Body stops at the throw, so commands already issued and fields already written
// stay as they are.
template <class Base>
bool KORA_Device_Vantor_Mobile_RFDAX_SUB6_Algorithm<Base>::Guarded(const char* fn,
                                                                   const std::function<bool()>& body) {
    try {
        return body();
    } catch (const CBRIX_Exception& e) {
        this->m_LogServicesHelper.Error(0, "%s: %s", fn, e.GetText().c_str());
    }
    return false;
}

// Inclusive end index for the downlink carrier loops: 0 means one carrier, 2 means carriers 0 to
// 2. Negative types give 0 and types above 9 give 9, which keeps the loops inside the ten carrier
// blocks.
template <class Base>
std::uint32_t KORA_Device_Vantor_Mobile_RFDAX_SUB6_Algorithm<Base>::LastDlCarrier() const {
    const std::int32_t last = static_cast<std::int32_t>(this->m_pInputs->m_DLCAType);
    if (last < 0)
        return 0;
    return last > 9 ? 9u : static_cast<std::uint32_t>(last);
}

// A command counts as failed when the call returned false or its FTM error word is not zero, so
// ok=true with word=5 is still logged. Nothing is thrown or returned: the caller goes on with its
// next command.
template <class Base>
void KORA_Device_Vantor_Mobile_RFDAX_SUB6_Algorithm<Base>::CommandError(bool ok, std::uint32_t word,
                                                                        const char* text, const char* fn,
                                                                        int line) {
    if (ok && word == 0)
        return;
    this->m_LogServicesHelper.Error(0, "%s at [%s, %d]", text, fn, line);
}

template <class Base>
void KORA_Device_Vantor_Mobile_RFDAX_SUB6_Algorithm<Base>::StatusError(std::uint8_t status, const char* fn,
                                                                       int line) {
    if (status != 1)
        this->m_LogServicesHelper.Error(0, ">>> Error: ucXRAL_Status=%d at [ %s, %d ]", status, fn, line);
}

template <class Base>
bool KORA_Device_Vantor_Mobile_RFDAX_SUB6_Algorithm<Base>::SequenceMode() const {
    return KORA_Algorithm_Vantor_SUB6_Common_SequenceControl::SequenceModeEnabled(this->GetHostSession());
}

namespace {

// Outside sequence mode nothing is queued: the host waits the time itself.
void WaitOnTheHost(std::int32_t us, std::uint16_t* code) {
    // Sleep counts in milliseconds, so the time is rounded up and not cut short: 3000 us gives 3
    // ms, 3001 us gives 4 ms. The sum is done in 64 bits because adding 999 near the int32 limit
    // would overflow.
    if (us > 0)
        kora::win32::Sleep(static_cast<std::uint32_t>((static_cast<std::int64_t>(us) + 999) / 1000));
    if (code != nullptr)
        *code = 0;
}

}  // namespace

// Queues the wait in sequence mode and otherwise blocks the host for that time. Step mode returns
// 1, the value StatusError accepts as success, so callers need not tell the two apart. The suffix
// is a log label and may be null or empty.
template <class Base>
std::uint8_t KORA_Device_Vantor_Mobile_RFDAX_SUB6_Algorithm<Base>::AddWait(std::int32_t us,
                                                                           std::uint16_t* code,
                                                                           const char* suffix, const char* fn,
                                                                           int line) {
    const bool hasSuffix = suffix != nullptr && *suffix != '\0';
    if (!SequenceMode()) {
        WaitOnTheHost(us, code);
        this->m_LogServicesHelper.Log("[%d] Host wait(%d micro seconds) in step mode%s%s", NextIndex(), us,
                                      hasSuffix ? " " : "", hasSuffix ? suffix : "");
        return 1;
    }
    const std::uint8_t status = XRAL_FTM_SEQ_ADD_WAIT(Handle(), us, code);
    const int index = NextIndex();
    if (hasSuffix)
        this->m_LogServicesHelper.Log("[%d] XRAL_FTM_SEQ_ADD_WAIT(%d micro seconds): Status: %d %s", index,
                                      us, status, suffix);
    else
        this->m_LogServicesHelper.Log("[%d] XRAL_FTM_SEQ_ADD_WAIT(%d micro seconds): Status: %d", index, us,
                                      status);
    StatusError(status, fn, line);
    return status;
}

template <class Base>
std::uint8_t KORA_Device_Vantor_Mobile_RFDAX_SUB6_Algorithm<Base>::AddShortWait(std::int32_t us,
                                                                                std::uint16_t* code,
                                                                                const char* fn, int line) {
    if (!SequenceMode()) {
        WaitOnTheHost(us, code);
        this->m_LogServicesHelper.Log("[%d] Host wait(%d micro seconds) in step mode", NextIndex(), us);
        return 1;
    }
    const std::uint8_t status = XRAL_FTM_SEQ_ADD_WAIT(Handle(), us, code);
    this->m_LogServicesHelper.Log("[%d] XRAL_FTM_SEQ_ADD_WAIT(%d), Status=%d", NextIndex(), us, status);
    StatusError(status, fn, line);
    return status;
}

// Places the carriers from 0 to the higher of the last uplink and downlink index: downlink type 1
// with uplink type 3 places carriers 0 to 3. A refused modulation and waveform pair returns before
// Place_Carrier runs, so the centre offset keeps its earlier value.
template <class Base>
bool KORA_Device_Vantor_Mobile_RFDAX_SUB6_Algorithm<Base>::SetupCarriers() {
    KORA_Algorithm_Vantor_SUB6_Inputs& in = *this->m_pInputs;
    const KORA_SUB6_CC_Data& primary = in.m_CarrierData[0];
    if (primary.m_ULModulationType == 4 && static_cast<int>(primary.m_OfdmType) != 3) {
        this->m_LogServicesHelper.Error(0,
                                        "Unexpected Tx mod type PI/2 BPSK and Waveform Combination CP-OFDM");
        return false;
    }
    // Every carrier of the test from its own settings: the radio configuration
    // gives each its own channel, bandwidth and spacing.
    const std::int32_t lastUl = std::clamp<std::int32_t>(static_cast<std::int32_t>(in.m_ULCAType), 0, 9);
    const std::uint32_t last = std::max(LastDlCarrier(), static_cast<std::uint32_t>(lastUl));
    for (std::uint32_t c = 0; c <= last; ++c) {
        const double offset = this->Place_Carrier(c);
        if (c == 0)
            this->m_pInternals->m_CenterOffsetMHz = offset;
    }
    return true;
}

template <class Base>
void KORA_Device_Vantor_Mobile_RFDAX_SUB6_Algorithm<Base>::MirrorActiveCarrier() {
    KORA_Algorithm_Vantor_SUB6_Inputs& in = *this->m_pInputs;
    const std::int32_t active = std::clamp<std::int32_t>(static_cast<std::int32_t>(in.m_ActiveCarrier), 0, 9);
    this->SetGenericCarrierData(this->m_pInputs, &in.m_CarrierData[active]);
}

// Derives both uplink fields from carrier 0. Negative, infinite and NaN inputs become 0 first,
// because converting an out-of-range double to an unsigned integer is undefined. 3550.5 MHz is
// stored as 3550 MHz and 3,550,500,000 Hz, so the MHz field loses the fraction.
template <class Base>
void KORA_Device_Vantor_Mobile_RFDAX_SUB6_Algorithm<Base>::SetInternalsUlFrequency() {
    const double mhz = this->m_pInputs->m_CarrierData[0].m_ULFrequencyMHz;
    const double safe = mhz > 0.0 && std::isfinite(mhz) ? mhz : 0.0;
    this->m_pInternals->m_ULFrequencyMHz = static_cast<std::uint32_t>(safe);
    // The whole value: 4,900 MHz does not fit 32 bits in Hz.
    this->m_pInternals->m_ULFrequencyHz = static_cast<std::uint64_t>(safe * 1000000.0);
}

// SetInternalsUlFrequency has to run first: it supplies the divisor, and with 0 MHz the old ppb
// value is kept.
template <class Base>
void KORA_Device_Vantor_Mobile_RFDAX_SUB6_Algorithm<Base>::StoreFrequencyErrorPpb(double errorHz) {
    const std::uint32_t mhz = this->m_pInternals->m_ULFrequencyMHz;
    if (mhz == 0) {
        this->m_LogServicesHelper.Error(
            0, "Rx Measurement Freq Error: no UL frequency to refer %0.3f Hz to; ppb value left unchanged",
            errorHz);
        return;
    }
    // Hz times 1,000,000 over MHz gives thousandths of a ppb, and the division by 1000 then cuts
    // towards zero. At 3500 MHz an error of 350 Hz gives 100,000 and so 100 ppb, while 1 Hz gives
    // 285 and so 0 ppb.
    const auto milli = static_cast<std::int64_t>(errorHz * 1000000.0 / static_cast<double>(mhz));
    this->m_pInternals->m_RxFreqError = static_cast<std::int32_t>(milli / 1000);
}

// Builds the adjustment that ConfigureRadio takes from the internals as they stand at the call, so
// an error stored later needs another ConfigureRadio to reach the handset.
template <class Base>
FtmFrequencyAdjustment KORA_Device_Vantor_Mobile_RFDAX_SUB6_Algorithm<Base>::FrequencyAdjustment() const {
    const KORA_Algorithm_Vantor_SUB6_Internals& in = *this->m_pInternals;
    FtmFrequencyAdjustment adjustment;
    adjustment.values[0] = static_cast<float>(in.m_MobileFreqAdjustHz);
    adjustment.values[1] = static_cast<float>(in.m_RxFreqErrorHz);
    adjustment.values[2] = static_cast<float>(in.m_RxFreqError);
    adjustment.frequencyOffset = in.m_RxFreqErrorHz;
    return adjustment;
}

// The template bodies live in this source file, so other sources link against these
// instantiations. A step with another Base needs its own line here.
template class KORA_Device_Vantor_Mobile_RFDAX_SUB6_Algorithm<KORA_Algorithm_Vantor_RFDAX_SUB6_Init>;
template class KORA_Device_Vantor_Mobile_RFDAX_SUB6_Algorithm<KORA_Algorithm_Vantor_RFDAX_SUB6_Start>;
template class KORA_Device_Vantor_Mobile_RFDAX_SUB6_Algorithm<KORA_Algorithm_Vantor_RFDAX_SUB6_Measure>;
template class KORA_Device_Vantor_Mobile_RFDAX_SUB6_Algorithm<KORA_Algorithm_Vantor_RFDAX_SUB6_Stop>;
