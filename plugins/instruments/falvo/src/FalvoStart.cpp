// The Start configure (generator set-up, waveform check) and the Init
// pre-sequence (frequency-offset compute).
#include <algorithm>
#include <cstdlib>
#include <iomanip>
#include <locale>
#include <sstream>

#include "FalvoPrograms.h"
#include "FalvoTester.h"
#include "FalvoText.h"
#include "FalvoTransport.h"
#include "FalvoUtility.h"
#include "KORA_LogServices.h"

namespace falvo {

namespace {

// The two literals join into one name. It goes into the log lines and the reply check of the
// pre-sequence, so a change here changes those texts.
constexpr const char* kPresequenceName =
    "KORA_Device_Brenwick_Falvo_Algorithms_Utility_SUB6::SUB6_Device_Brenwick_Falvo_Algorithms_Init_"
    "Presequence";

// Every command text with numbers is built on such a stream. The classic locale keeps '.' as the
// decimal point and puts no grouping marks into numbers; under another global locale a frequency
// could be written as "3,500,000,000", and the comma separates parameters in a command.
std::ostringstream NumberStream() {
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    return stream;
}

}  // namespace

// The argument is in kHz, so 100000 selects the 100 MHz file. A bandwidth without a case of its
// own gets the 20 MHz file rather than an error. The name has to match the file on the tester, as
// Start loads it from /user/ and Waveform_Check searches for it in the reply.
const char* Waveform_NameForBandwidth(int bandwidthKHz) {
    switch (bandwidthKHz) {
        case 40000:
            return "nr5g_ul_fs240p0_mu1_bw040_64qam_tfpc0_rbo000_rbd106_1ms.iqvsg";
        case 50000:
            return "nr5g_ul_fs240p0_1cc_mu1_bw50_64qam_tfpc0_rbo0_rbd132.iqvsg";
        case 60000:
            return "nr5g_ul_fs240p0_mu1_bw060_64qam_tfpc0_rbo000_rbd162_1ms.iqvsg";
        case 80000:
            return "nr5g_ul_fs240p0_mu1_bw080_64qam_tfpc0_rbo000_rbd217_1ms.iqvsg";
        case 90000:
            return "nr5g_ul_fs240p0_1cc_mu1_bw90_64qam_tfpc0_rbo0_rbd245.iqvsg";
        case 100000:
            return "nr5g_ul_fs240p0_mu1_bw100_64qam_cid0_nid0_rb273_1ms.iqvsg";
        default:
            return "nr5g_ul_fs240p0_mu1_bw020_64qam_cid0_nid0_rb051_1ms.iqvsg";
    }
}

const char* Modulation_ToText(int modulation) {
    switch (modulation) {
        case 0:
            return "QPSK";
        case 1:
            return "16QAM";
        case 2:
            return "64QAM";
        case 3:
            return "256QAM";
        default:
            return "AUTO";
    }
}

// Type 2 is what AppendNrAnalysis treats as CP-OFDM; it gets 2 dB more room above the reference
// level than the other types.
double WaveformHeadroom(const KORA_SUB6_CC_Data& carrier) {
    return carrier.m_OfdmType == 2 ? 12.0 : 10.0;
}

// With the test plan level, the planned headroom counts only up to what the waveform needs: level
// 20, headroom 15 and OFDM type 2 give 20 + min(15, 12) = 32. Otherwise the lower of the two
// uplink powers plus 9 is used, held within -5 to 50: a maximum of 23 and a power of 30 give 32,
// while a power of -40 gives -31 and so -5.
double ReferenceLevel_Presequence(const Utility& utility, const Inputs& inputs) {
    if (utility.m_UseTestPlanReferenceLevel)
        return inputs.m_ULPowerRefLevel +
               std::min(inputs.m_ULPowerRefHeadroom, WaveformHeadroom(inputs.m_CarrierData[0]));
    return std::clamp(std::min(inputs.m_ULPowerMax, inputs.m_ULPower) + 9.0, -5.0, 50.0);
}

// Asks the generator which waveform it has loaded and looks for the expected name anywhere in the
// reply, so a path or quotes around it do no harm. Both sides are put in upper case, as the reply
// may spell the name differently. A failed exchange leaves no name to find and so ends as false
// too.
bool Waveform_Check(KORA_LogServicesHelper* log, KORA_Device* device, const std::string& expected) {
    Utility& utility = *Utility::Utility_Get(device);
    std::string reply;
    Instrument_SendFormat(log, device, kCommandTimeoutMs, &reply, "%s; WAVE:LOAD?",
                          utility.m_GeneratorModule.c_str());
    if (ToUpper(reply).find(ToUpper(expected)) == std::string::npos) {
        if (log != nullptr)
            log->Error(0, "Error: ARB Waveform File [%s] not found.", expected.c_str());
        return false;
    }
    return true;
}

// Resets the tester, then sends the trigger, level, frequency and waveform set-up as one command
// line, and last confirms the loaded file. False means that the token was not obtained or the
// waveform was not found; a bad port configuration leaves Tester_Reset as an exception. The limits
// are written into the inputs first, so they are set even when the reset fails.
bool SUB6_Device_Brenwick_Falvo_Algorithms_Start_Configure(Utility& utility, KORA_LogServicesHelper* log,
                                                           KORA_Device* device, Inputs& inputs, int modeField,
                                                           bool rxTrigger) {
    inputs.m_DLLevelLowerLimit = -130.0;
    inputs.m_DLLevelUpperLimit = 0.0;
    inputs.m_ULLevelLowerLimit = -85.0;
    inputs.m_ULLevelUpperLimit = 36.0;
    inputs.m_ULPeakLevelLimit = 70.0;
    inputs.m_LevelMargin = 5.0;
    Instrument_ClearErrors(log, device);
    if (!Tester_Reset(log, device))
        return false;
    const KORA_SUB6_CC_Data& first = inputs.m_CarrierData[0];
    const bool combinedMultiplex = utility.m_PortsFromMultiplex && utility.m_ModuleCombine;
    // Bound after Tester_Reset on purpose: the reset can choose another generator module, and the
    // texts below must name the one it settled on.
    const std::string& generator = utility.m_GeneratorModule;
    std::ostringstream text = NumberStream();
    // The marker and the analyzer's timer are needed for a receive trigger, or for TDD unless the
    // mode field is 1. Playback is switched off first and comes back on with the WAVE:EXEC ON at
    // the end of the text.
    if (rxTrigger || (first.m_DuplexMode == KORA_NR_DUPLEX_TDD && modeField != 1)) {
        if (combinedMultiplex)
            text << "MVSGALL;WAVE:EXEC OFF;MARK:EXT1 VSGM;";
        else
            text << generator << ";WAVE:EXEC OFF;MARK:" << utility.m_Marker << " VSGM;";
        text << utility.m_AnalyzerModule << ";TIM2:SOUR " << utility.m_Marker << ";TIM2:TIME 0.005;TIM2:ARM;";
    }
    const double frequencyHz = first.m_DLFrequencyMHz * 1e6;
    // Six digits are enough for the power, but not for a frequency in Hz: 3501.234 MHz would go
    // out as 3.50123e+09 and lose 4 kHz. With ten digits it is written 3501234000.
    text << std::setprecision(6);
    if (combinedMultiplex)
        text << "MVSGALL; POW " << first.m_DLPower << ";MVSGALL; FREQ " << std::setprecision(10)
             << frequencyHz << ";";
    else
        text << generator << ";POW " << first.m_DLPower << ";" << generator << ";FREQ "
             << std::setprecision(10) << frequencyHz << ";";
    double generatorFrequencyMHz = first.m_DLFrequencyMHz;
    const bool continuousWave = rxTrigger && inputs.m_DLCwOffset != 0;
    const std::string waveform = Waveform_NameForBandwidth(static_cast<int>(first.m_Bandwidth));
    if (continuousWave) {
        text << "WAVE:GEN:CWAV 0,0;";
        // The offset is in kHz and the carrier in MHz: 3500 with an offset of 500 gives 3500.5.
        generatorFrequencyMHz = first.m_DLFrequencyMHz + inputs.m_DLCwOffset / 1000.0;
    } else if (combinedMultiplex) {
        // Both generator modules get the same file. The *WAI after each load holds back what
        // follows until the load is done.
        text << "VSG11; WAVE:LOAD '/user/" << waveform << "';*WAI;VSG12; WAVE:LOAD '/user/" << waveform
             << "';*WAI;";
    } else {
        text << generator << "; WAVE:LOAD '/user/" << waveform << "';*WAI;";
    }
    // The *OPC? and ERR:ALL? at the end make the line a query, so the send below returns only
    // after a reply or a failed wait, not while the file is still loading.
    if (combinedMultiplex)
        text << "MVSGALL; MOD:STAT ON; WAVE:EXEC ON; *WAI;*OPC?;ERR:ALL?";
    else
        text << " MOD:STAT ON; WAVE:EXEC ON;*WAI;*OPC?;ERR:ALL?";
    std::string reply;
    Instrument_Send(log, device, text.str(), &reply, kCommandTimeoutMs);
    // Keeps the level and frequencies in the shared record for later steps; the analyzer gets the
    // uplink frequency, as it listens to the handset.
    utility.m_GeneratorLevel = first.m_DLPower;
    utility.m_GeneratorFrequency = generatorFrequencyMHz;
    utility.m_AnalyzerFrequency = first.m_ULFrequencyMHz;
    // A continuous wave loads no file, so there is no name to check.
    if (continuousWave)
        return true;
    return Waveform_Check(log, device, waveform);
}

// The NR analysis settings from the frame type to the tracking switches.
void AppendNrAnalysis(std::ostringstream& text, const KORA_SUB6_CC_Data& first,
                      bool upperCasePowerCompensation) {
    // This one choice drives two settings further down: type 2 sends TFPC OFF with DMRS identity
    // 0, any other type sends ON with 3.
    const bool cpOfdm = first.m_OfdmType == 2;
    const double uplinkHz = first.m_ULFrequencyMHz * 1e6;
    // The enumerations go out as their numbers, so their values are part of the command format.
    // The ten-digit precision set here stays on the stream and also covers what the caller appends
    // afterwards. Bandwidth is kept in kHz and sent in Hz: 100000 becomes 100000000. The flag
    // changes nothing but the letter case of one channel name.
    text << "CONF:NR:FTYP " << static_cast<int>(first.m_DuplexMode) << ";"
         << "CONF:DIR UL;CONF:BAND:SEL ON;CONF:BAND " << static_cast<int>(first.m_Band) << ";"
         << "CONF:SDET:THR -25;CONF:SDET:GAP 5us;CONF:SDET:SNAC FIRS;CONF:FUNC 100000;CONF:SDET:CCAC ONE;"
         << "CONF:UL:SFOR CONT;" << std::setprecision(10) << "CONF:NR:ccac:CFR:CENT " << uplinkHz << ";"
         << "CONF:CFR:cc1 " << uplinkHz << ";CONF:CCAR:CC1 ON;"
         << "CONF:NR:NUM:CC1 " << static_cast<int>(first.m_SubCarrierSpacing) << ";"
         << "CONF:NR:CBW:CC1 " << static_cast<double>(first.m_Bandwidth) * 1000.0 << ";"
         << "CONF:NR:UDSF:CC1 3GPP;CONF:NR:UDSF:3GPP:CC1 1;CONF:NR:RBC:CC1 USER;"
         << "CONF:NR:RBC:RBD:CC1 " << first.m_ULRBNumberOf << ";"
         << "CONF:NR:RBC:RBOF:CC1 " << first.m_ULRBStart << ";"
         << "CONF:NR:DMRS:DET:CC1 AUTO;CONF:NR:DMRS:user:SLOT:cc1 0;CONF:NR:DMRS:USER:SYM:cc1 3;"
         << "CONF:NR:DMRS:user:CFGT:cc1 1;CONF:NR:DMRS:user:ANT:PORT:cc1 0;"
         << "CONF:NR:PUSC:MOD:cc1 " << Modulation_ToText(first.m_ULModulationType) << ";"
         << (upperCasePowerCompensation ? "CONF:NR:PUSC:PCOM:CC1 OFF;" : "CONF:NR:PUSC:PCOM:cc1 OFF;")
         << "CONF:NR:DMRS:user:TFPC:cc1 " << (cpOfdm ? "OFF" : "ON") << ";"
         << "CONF:NR:NID:DMRS:cc1 " << (cpOfdm ? 0 : 3) << ";"
         << "CONF:NR:NID:SCID:CC1 3;CONF:NR:SCID:CC1 0;CONF:REM 0;CONF:NR:SFL:SEL:cc1 AUTO;"
         << "CONF:TXQ:TRAC:PHAS ON;CONF:TXQ:TRAC:AMPL ON;CONF:TRAC:SCL ON;";
}

// Measures the handset's uplink frequency error and stores the opposite value as the offset to
// apply, in Hz and in ppb. The tester is configured, one capture is taken, the result is
// calculated and then fetched. The internals are written only at the very end, so every earlier
// return leaves them as they were.
bool SUB6_Device_Brenwick_Falvo_Algorithms_Init_Presequence(Utility& utility, KORA_LogServicesHelper* log,
                                                            KORA_Device* device, const Inputs& inputs,
                                                            Internals& internals) {
    Instrument_ClearErrors(log, device);
    if (!Tester_Reset(log, device))
        return false;
    // Skipping counts as success, but the tester has already been reset by then.
    if (!inputs.m_ForceLegacyFreqAdjust) {
        if (log != nullptr)
            log->Log("Rx frequency adjust skip. ");
        return true;
    }
    const KORA_SUB6_CC_Data& first = inputs.m_CarrierData[0];
    const double bandwidthHz = static_cast<double>(first.m_Bandwidth) * 1000.0;
    std::ostringstream setup = NumberStream();
    setup << "FORM:READ:DATA ASC;5G;MRST;*WAI;CONF:STAN NR;";
    AppendNrAnalysis(setup, first, false);
    // The bound is in kHz and includes 60 MHz: 60000 takes NORMal, 80000 takes WIDE. The span is
    // 1.2288 times the bandwidth, so 100 MHz gives 122880000 Hz.
    setup << (first.m_Bandwidth < 60001 ? "CONF:ACLR:SEM:TYPE NORMal;" : "CONF:ACLR:SEM:TYPE WIDE;")
          << "CONF:nr:aclr:sem:CSP 3GPP;5G;CONF:ACLR:CFOF 0;CONF:OBW:SPAN " << bandwidthHz * 1.2288 << ";";
    // The set-up holds no '?', so no reply holder is needed and the call does not wait for an
    // answer.
    Instrument_Send(log, device, setup.str(), nullptr, kCommandTimeoutMs);

    std::ostringstream capture = NumberStream();
    // The reference level is written with the stream's default six digits; the precision is raised
    // only for the frequency after it.
    capture << utility.m_AnalyzerModule << ";SRAT " << kSampleRate << ";CAPT:TIME " << 0.003 << ";RLEV "
            << ReferenceLevel_Presequence(utility, inputs) << ";FREQ " << std::setprecision(10)
            << first.m_ULFrequencyMHz * 1e6 << ";TRIG:SOUR IMM;TRIG:OFFS:time -0.00001;INIT;*WAI;ERR:ALL?\n";
    std::string reply;
    // Each of these sends clears the reply before it fills it, so the parsing below sees only the
    // answer to the last query, FETC:TXQ?. The order matters: capture, calculate, then fetch.
    Instrument_Send(log, device, capture.str(), &reply, kCommandTimeoutMs);
    Instrument_Send(log, device, "5G;CALC:TXQ:CC1 0,1;*WAI;ERR:ALL?\n", &reply, kCommandTimeoutMs);
    Instrument_Send(log, device, "5G;FETC:TXQ:CFR?\n", &reply, kCommandTimeoutMs);
    Instrument_Send(log, device, "5G;FETC:TXQ?\n", &reply, kCommandTimeoutMs);
    // The status and the frequency error in Hz, the fourth number; without
    // them there is no offset for the handset to apply, and the record keeps
    // what it held.
    const std::vector<kora::instrument::AnswerNumbers> groups = Values_ParseGroups(reply);
    // Only the first group of numbers is used. A reply without groups becomes an empty answer,
    // which the check for four numbers then handles.
    const kora::instrument::AnswerNumbers v = groups.empty() ? kora::instrument::AnswerNumbers() : groups[0];
    // The check takes its log by reference, so this empty helper stands in when the caller has
    // none.
    static const KORA_LogServicesHelper none;
    if (!v.Require(log != nullptr ? *log : none, 4,
                   std::string("[ERROR] FETC:TXQ? reply of ") + kPresequenceName))
        return false;
    const int status = kora::instrument::SaturatedInt32(v[0]);
    if (status != 0) {
        if (log != nullptr)
            log->Error(0, "[ERROR] FETC:TXQ?_Error_Status_Code = %d. ,%s, %d ", status, kPresequenceName,
                       __LINE__);
        return false;
    }
    // Tested before the conversion, as a value that was not measured would otherwise be stored as
    // if it were a real offset.
    if (kora::instrument::IsNotAvailable(v[3])) {
        if (log != nullptr)
            log->Error(0, "[ERROR] FETC:TXQ? frequency error not measured: \"%s\" ,%s, %d ",
                       Trim(reply).c_str(), kPresequenceName, __LINE__);
        return false;
    }
    // The sign is turned round because the offset has to cancel the error: a measured +350 Hz is
    // stored as -350.
    const std::int32_t offsetHz = kora::instrument::SaturatedInt32(-v[3]);
    std::int32_t offsetPpb = 0;
    // Guards the division below. The offset in Hz is still stored and the call still succeeds;
    // only the ppb value stays 0.
    if (internals.m_ULFrequencyMHz == 0) {
        if (log != nullptr)
            log->Error(0, "Reference frequency 0 MHz: frequency offset stored as 0 ppb ,%s, %d ",
                       kPresequenceName, __LINE__);
    } else {
        // One ppb of 1 MHz is 0.001 Hz, hence Hz times 1000 over MHz: -350 Hz at 3500 MHz gives
        // -350000 / 3500 = -100 ppb. The product is formed in 64 bits, since in 32 bits it would
        // overflow from about 2.1 MHz of offset. The division drops any fraction towards zero.
        offsetPpb = static_cast<std::int32_t>(static_cast<long long>(offsetHz) * 1000 /
                                              static_cast<long long>(internals.m_ULFrequencyMHz));
    }
    internals.m_RxFreqErrorHz = offsetHz;
    internals.m_RxFreqError = offsetPpb;
    if (log != nullptr)
        log->Log("Equip: bAction_FreqOffset_Compute: [computed value= %ld Hz : %ld ppb]",
                 static_cast<long>(offsetHz), static_cast<long>(offsetPpb));
    return true;
}

}  // namespace falvo
