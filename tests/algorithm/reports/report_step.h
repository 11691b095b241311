#pragma once
// One Measure step as a run reaches the instrument-side reports: a station
// (session with its own logs and result logger, a device, a device group with
// the path-loss manager), the step's handset object and instrument object
// (derived from the Measure class as a plug-in derives it, handset created
// first), the step's inputs written into the session records and the
// instrument's results into its record 0, as the plug-ins leave them.
//
// The expectations the tests compare with are the reports' documented items,
// written out by hand, never taken from the code: Header() lists the 32 calls
// of the equipment header for the step below.

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../base/algorithm_station.h"

namespace report_test {

using algorithm_test::Measure;

// The step every test starts from: an n78 carrier of 20 MHz at 30 kHz with
// DFT-s-OFDM QPSK on the inner full allocation (no power reduction for power
// class 3), 23 dBm expected at a 23 dBm maximum, so the power test is the
// maximum-power test with limits [20, 26].
struct StepValues {
    std::uint32_t pointA = 620000;
    std::uint32_t ulChannel = 630000;
    std::uint32_t dlChannel = 630000;
    double ulFrequency = 3450.0;
    std::uint32_t segmentDuration = 20;
    unsigned segmentId = 1;
};

// The inputs of the default step: both the current-carrier fields and the
// carrier blocks, as the carrier chain leaves them.
inline void SetUpStep(KORA_Algorithm_Vantor_SUB6_Inputs& in, const StepValues& values = {}) {
    in.m_SegmentDurationMs = values.segmentDuration;
    for (int i = 0; i < 10; ++i) {
        KORA_SUB6_CC_Data& b = in.m_CarrierData[i];
        b.m_Band = KORA_NR_BAND_N78;
        b.m_PointAChannel = values.pointA;
        b.m_DLPointAChannel = values.pointA;
        b.m_ULChannel = values.ulChannel;
        b.m_DLChannel = values.dlChannel;
        b.m_ULFrequencyMHz = values.ulFrequency;
        b.m_Bandwidth = NR5G_BW_20MHZ;
        b.m_SubCarrierSpacing = NR5G_SCS_30KHZ;
        b.m_OfdmType = NR5G_UL_WAVEFORM_DFT_S_OFDM;
        b.m_ULModulationType = 0;
        b.m_RBAllocation = NR5G_ULRB_INNER_FULL;
    }
    in.m_Band = KORA_NR_BAND_N78;
    in.m_PointAChannel = values.pointA;
    in.m_ULFrequencyMHz = values.ulFrequency;
    in.m_Bandwidth = NR5G_BW_20MHZ;
    in.m_SubCarrierSpacing = NR5G_SCS_30KHZ;
    in.m_OfdmType = NR5G_UL_WAVEFORM_DFT_S_OFDM;
    in.m_ULModulationType = 0;
    in.m_RBAllocation = NR5G_ULRB_INNER_FULL;
    in.m_ULPower = 23.0;
    in.m_MeasULPowerLevelLimitMax = 23.0;
}

// What the instrument measured in the default step, in its record 0.
inline void FillResults(KORA_Algorithm_Vantor_SUB6_Outputs_Equipment& eq) {
    eq.m_PowerMeasCount = 10;
    eq.m_PowerReliability = 1;
    eq.m_PowerAvg = 22.5;
    eq.m_PowerMin = 21.0;
    eq.m_PowerMax = 24.0;
    eq.m_ObwMeasCount = 3;
    eq.m_ObwReliability = 1;
    eq.m_Obw = 19.1;
    eq.m_AclrMeasCount = 4;
    eq.m_AclrReliability = 1;
    eq.m_AclrWorstMargin = 2.5;
    eq.m_AclrWorstOffset = 2;
    const double aclr[6] = {40.0, 37.0, 35.0, 34.0, 38.0, 41.0};
    const double worst[6] = {39.0, 36.0, 33.0, 32.5, 37.0, 40.0};
    for (int i = 0; i < 6; ++i) {
        eq.m_Aclr[i] = aclr[i];
        eq.m_AclrWorst[i] = worst[i];
    }
}

class ReportStep : public algorithm_test::Station {
  public:
    // handsetFirst: the handset object is created before the instrument object
    // (its entry stands before the instrument's in the Cache's result list).
    explicit ReportStep(bool handsetFirst = true) {
        if (handsetFirst) {
            handset = std::make_unique<Measure>(&session);
            instrument = std::make_unique<Measure>(&session);
        } else {
            instrument = std::make_unique<Measure>(&session);
            handset = std::make_unique<Measure>(&session);
        }
        for (Measure* object : {handset.get(), instrument.get()}) {
            Bind(*object);
            object->SetAlgorithmSegmentID(values.segmentId);
        }
        SetUp();
    }

    void SetUp() {
        SetUpStep(In(), values);
        FillResults(Eq());
    }

    KORA_Algorithm_Vantor_SUB6_Inputs& In() { return instrument->Inputs(); }
    KORA_Algorithm_Vantor_SUB6_Base_Inputs& Base() { return instrument->BaseInputs(); }
    KORA_Algorithm_Vantor_SUB6_Outputs_Equipment& Eq() { return instrument->Equipment()[0]; }
    // The handset's self-test record that the instrument's reports take in
    // mode DUAL (element 0 of the handset object's records).
    KORA_Algorithm_Vantor_SUB6_Outputs_Mobile& SelfTest() { return handset->Mobile()[0]; }

    // Runs the instrument's report entry on fresh sinks.
    void Report() {
        log.Clear();
        results.ClearCalls();
        instrument->ErrorCodes()->clear();
        instrument->Report_Equipment();
    }

    // Runs the handset's report entry on fresh sinks; its result.
    bool ReportMobile() {
        log.Clear();
        results.ClearCalls();
        instrument->ErrorCodes()->clear();
        return handset->Report_Mobile();
    }

    // The handset's active carrier's record (record 0 for carrier 0, also
    // the self-test record of mode ON) and block.
    KORA_Algorithm_Vantor_SUB6_Outputs_Mobile& Mob(int carrier = 0) { return handset->Mobile()[carrier]; }
    KORA_SUB6_CC_Data& Block(int carrier = 0) { return In().m_CarrierData[carrier]; }

    std::vector<std::string> Calls() const { return results.GetCallStrings(); }
    // The texts of the log lines that start with start, in order.
    std::vector<std::string> LinesStartingWith(const std::string& start) const {
        std::vector<std::string> out;
        for (const std::string& line : Lines()) {
            if (line.rfind(start, 0) == 0) {
                out.push_back(line);
            }
        }
        return out;
    }
    std::vector<int> Codes() { return instrument->ErrorCodes()->getErrorCodes(); }
    int FailFlag() const { return device.m_FailFlag; }

    // The path-loss manager judges the next uplink level check invalid.
    void InvalidLevel() {
        KORA_PathLossManager::ScriptedAnswer no;
        no.result = false;
        manager->ScriptAnswer(KORA_PathLossManager::Operation::IsULValidLevel, no);
    }

    StepValues values;
    std::unique_ptr<Measure> handset;
    std::unique_ptr<Measure> instrument;
};

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The mark of a value that was not measured; NotMeasured also takes a value
// that is not a number.
inline constexpr double kNotMeasured = -999.0;
inline bool NotMeasured(double v) {
    return v == kNotMeasured || std::isnan(v);
}

// A bool as the call strings write it.
inline std::string B(bool v) {
    return v ? "true" : "false";
}

// "%.10g", as the result logger writes doubles, with not-a-number and the
// infinities in their XML Schema forms.
inline std::string D(double v) {
    if (std::isnan(v))
        return "NaN";
    if (std::isinf(v))
        return v > 0 ? "INF" : "-INF";
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

// "%0.2f", as the log lines write values.
inline std::string Fixed(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%0.2f", v);
    return text;
}

// The calls of the equipment header for the default step (the items and
// units of the header table, in its order).
struct HeaderExpect {
    std::string test;
    int number = 0;
    std::string description;
    std::string dataSet;
    double target = 23.0;
    std::string device = "Equip";
    int handle = 1;
    int rbStart = 12;  // inner full of 50 DFT-s-OFDM RBs: 25 at 12
    int rbCount = 25;
    std::string powerClass = "No Change";
};

inline std::vector<std::string> Header(const HeaderExpect& h, const StepValues& v = {}) {
    const std::string ul = std::to_string(v.ulChannel);
    return {
        "BeginTest(" + h.test + "," + std::to_string(h.number) + ",0)",
        "SetTestDescription(" + h.description + ")",
        "AddDataSet(" + h.dataSet + ")",
        "BeginDataSet()",
        "AddIntParameter(SegmentID," + std::to_string(v.segmentId) + ",,0,10)",
        "AddTextParameter(Device," + h.device + ",,0,10)",
        "AddTextParameter(Call_Mode,FTM,,0,10)",
        "AddTextParameter(RMC_Type,PUSCH,,0,10)",
        "AddIntParameter(Segment Duration," + std::to_string(v.segmentDuration) + ",ms,0,10)",
        "AddTextParameter(Band,n78,,0,10)",
        "AddIntParameter(PtA ARFCN," + std::to_string(v.pointA) + ",,0,10)",
        "AddIntParameter(UL Center Channel ARFCN," + ul + ",,0,10)",
        "AddIntParameter(DL Center Channel ARFCN," + std::to_string(v.dlChannel) + ",,0,10)",
        "AddIntParameter(SCS,30,KHz,0,10)",
        "AddIntParameter(UplinkCenterChannelList," + ul + ",,1000,10)",
        "AddIntParameter(UplinkBandwidthList,20,MHz,0,10)",
        "AddIntParameter(DownlinkBandwidthList,20,MHz,0,10)",
        "AddDoubleParameter(Target Tx Power," + D(h.target) + ",dBm,0,10)",
        "AddDoubleParameter(TxPower Ref,30,dBm,0,10)",
        "AddDoubleParameter(Ior,-40,dBm,0,10)",
        "AddIntParameter(UL StartRB," + std::to_string(h.rbStart) + ",,0,10)",
        "AddIntParameter(UL NumRB," + std::to_string(h.rbCount) + ",,0,10)",
        "AddTextParameter(UL_ModulationType,QPSK,,0,10)",
        "AddTextParameter(UL Waveform,DFT-s-OFDM,,0,10)",
        "AddTextParameter(NR5G_targetPowerClass," + h.powerClass + ",,0,10)",
        "AddIntParameter(NR5G Enable Tx Burst Mode,0,,0,10)",
        "AddIntParameter(NR5G Tx Duty Cycle,10,,0,10)",
        "AddIntParameter(Ant_port_State,0,,0,10)",
        "AddIntParameter(Device Tx,999,,0,10)",
        "AddIntParameter(SigPath Tx,999,,0,10)",
        "AddIntParameter(AntPath Tx,999,,0,10)",
        "AddIntParameter(PLL ID Tx,999,,0,10)",
    };
}

// The calls of the handset header for the default step (the items and units
// of the handset header table, in its order), carrier 0, no aggregation.
struct MobileHeaderExpect {
    std::string test;
    int number = 0;
    std::string description;
    std::string dataSet;
    int chain = -1;         // the device items of this chain (receive-level and tone tests)
    bool perChain = false;  // measurement mode, averages, technology, RX chain
    bool cwOffset = false;  // the tone tests of Rx0 and Rx1
    std::string mode = "1-tone";
    std::string path;
    int rbStart = 12;
    int rbCount = 25;
    int tunedChains = 1;
};

inline std::vector<std::string> MobileHeader(const MobileHeaderExpect& h, const StepValues& v = {}) {
    const std::string ul = std::to_string(v.ulChannel);
    std::vector<std::string> calls = {
        "BeginTest(" + h.test + "," + std::to_string(h.number) + ",0)",
        "SetTestDescription(" + h.description + ")",
        "AddDataSet(" + h.dataSet + ")",
        "BeginDataSet()",
        "AddIntParameter(SegmentID," + std::to_string(v.segmentId) + ",,0,10)",
        "AddTextParameter(Device,Mobile,,0,10)",
        "AddIntParameter(Segment Duration," + std::to_string(v.segmentDuration) + ",ms,0,10)",
        "AddTextParameter(Call_Mode,FTM RF,,0,10)",
        "AddIntParameter(Band,78,,0,10)",
        "AddIntParameter(PtA ARFCN," + std::to_string(v.pointA) + ",,0,10)",
        "AddIntParameter(UL Center Channel ARFCN," + ul + ",,0,10)",
        "AddIntParameter(DL Center Channel ARFCN," + std::to_string(v.dlChannel) + ",,0,10)",
        "AddIntParameter(SCS,30,KHz,0,10)",
        "AddIntParameter(UplinkCenterChannelList," + ul + ",,1000,10)",
        "AddIntParameter(UplinkBandwidthList,20,MHz,0,10)",
        "AddIntParameter(DownlinkBandwidthList,20,MHz,0,10)",
        "AddDoubleParameter(Ior,-40,dBm,0,10)",
        "AddDoubleParameter(Tx_Pwr_Agg,23,dBm,0,10)",
        "AddTextParameter(DL_Mod,QPSK,,0,10)",
        "AddDoubleParameter(DL Power,-40,dBm,0,10)",
        "AddIntParameter(UL StartRB," + std::to_string(h.rbStart) + ",,0,10)",
        "AddIntParameter(UL NumRB," + std::to_string(h.rbCount) + ",,0,10)",
        "AddTextParameter(UL_ModulationType,QPSK,,0,10)",
        "AddIntParameter(Ant_port_State,0,,0,10)",
    };
    if (h.perChain) {
        calls.push_back("AddTextParameter(Measurement Mode," + h.mode + ",,0,10)");
        if (h.cwOffset) {
            calls.push_back("AddDoubleParameter(CW DL offset(KHz),2000,KHz,0,10)");
        }
        calls.push_back("AddIntParameter(Averages,1,,0,10)");
        calls.push_back("AddTextParameterNoUnit(Technology,NR-FR1,0,10)");
        calls.push_back("AddTextParameter(RX Chain," + h.path + ",,0,10)");
    }
    if (h.chain >= 0) {
        const std::string j = std::to_string(h.chain);
        for (const char* item : {"Device Rx", "SigPath Rx", "AntPath Rx", "PLL ID Rx"}) {
            calls.push_back(std::string("AddIntParameter(") + item + j + ",999,,0,10)");
        }
    }
    calls.push_back("AddIntParameter(Num Rx Chains," + std::to_string(h.tunedChains) + ",,0,10)");
    return calls;
}

inline std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const std::vector<std::string>& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The calls from the first one that begins a test of the name on, up to the
// next BeginTest.
inline std::vector<std::string> TestCalls(const std::vector<std::string>& calls, const std::string& test) {
    std::vector<std::string> out;
    bool in = false;
    for (const std::string& call : calls) {
        if (call.rfind("BeginTest(", 0) == 0) {
            if (in) {
                break;
            }
            in = call.rfind("BeginTest(" + test + ",", 0) == 0;
        }
        if (in) {
            out.push_back(call);
        }
    }
    return out;
}

// The calls of one test after its 32 header calls.
inline std::vector<std::string> Items(const std::vector<std::string>& calls, const std::string& test) {
    std::vector<std::string> all = TestCalls(calls, test);
    return all.size() > 32 ? std::vector<std::string>(all.begin() + 32, all.end())
                           : std::vector<std::string>{};
}

}  // namespace report_test
