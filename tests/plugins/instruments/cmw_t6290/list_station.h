#pragma once
// A host station with the plug-in of this test program's model and the tester
// simulator in process: the sequence control has opened and checked the
// tester, the Start and Measure algorithms are made and initialised, the first
// carrier is set to a band-1 FDD carrier (DL 2140 MHz at -60 dBm, UL 1950 MHz,
// 20 MHz at 15 kHz, 106 RBs from 0, QPSK, segments of 10 ms), and the
// transcript and the log are cleared. The default port is the model
// simulator's: RF1C on the CMW (no switch unit), RA1 on the T6290 (which has
// one).

#include <memory>
#include <string>
#include <utility>

#include "InstrumentPrograms.h"
#include "KORA_Algorithm_Vantor_SUB6_Records.h"
#include "SessionKeys.h"
#include "kora_sim/tester.h"
#include "tester_station.h"

namespace cmw_t6290_test {

namespace sim = kora::sim::tester;

inline sim::TesterProfile ModelProfile() {
    return kCmw ? sim::CmwProfile() : sim::T6290Profile();
}

struct ListStation : HostStation {
    explicit ListStation(sim::TesterProfile profile = ModelProfile(),
                         std::string port = kCmw ? "RF1C" : "RA1")
        : HostStation(std::string("VISA=") + kTesterResource + "|RF_PORT_ID=" + port),
          tester(std::make_shared<sim::TesterModel>(std::move(profile)), kTesterResource) {
        control = Create(cmw_t6290::kSequenceControlName);
        start = Create(cmw_t6290::kStartName);
        measure = Create(cmw_t6290::kMeasureName);
        control->Initialize();
        control->Configure();
        SetCarrier();
        start->Initialize();
        measure->Initialize();
        Clear();
    }
    ~ListStation() {
        if (control != nullptr)
            control->Shutdown();
    }

    // The band-1 carrier above (a construction of an algorithm resets it), in
    // the first carrier's block and the current fields alike, with its channel
    // (428000, the downlink centre), from which the Start step places it.
    void SetCarrier() {
        const auto set = [](auto& carrier) {
            carrier.m_Band = static_cast<KORA_NR_Band_TYPE>(1);
            carrier.m_ChannelRange = CHANNEL_RANGE_NONE;
            carrier.m_PointAChannel = 428000;
            carrier.m_DLFrequencyMHz = 2140.0;
            carrier.m_ULFrequencyMHz = 1950.0;
            carrier.m_Bandwidth = static_cast<NR5G_Bandwidth>(20000);
            carrier.m_SubCarrierSpacing = static_cast<NR5G_SCS>(0);
            carrier.m_DLPower = -60.0;
            carrier.m_ULRBStart = 0;
            carrier.m_ULRBNumberOf = 106;
            carrier.m_DuplexMode = static_cast<KORA_NR_DuplexingMode_TYPE>(0);
            carrier.m_ULModulationType = 0;
            carrier.m_OfdmType = static_cast<NR5G_UL_WAVEFORM>(2);
        };
        set(Inputs().m_CarrierData[0]);
        set(Inputs());
        Inputs().m_SegmentDurationMs = 10;
    }

    KORA_Algorithm_Vantor_SUB6_Inputs& Inputs() {
        return *static_cast<KORA_Algorithm_Vantor_SUB6_Inputs*>(
            session.GetObjectA(AlgorithmSessionKeys::Inputs_ID));
    }
    KORA_Algorithm_Vantor_SUB6_Base_Inputs& BaseInputs() {
        return *static_cast<KORA_Algorithm_Vantor_SUB6_Base_Inputs*>(
            session.GetObjectA(AlgorithmSessionKeys::Inputs_Base_ID));
    }
    KORA_Algorithm_Vantor_SUB6_Internals& Internals() {
        return *static_cast<KORA_Algorithm_Vantor_SUB6_Internals*>(
            session.GetObjectA(AlgorithmSessionKeys::Internals_ID));
    }
    cmw_t6290::AlgorithmState& State() { return *StateInSession(); }
    void Put(const std::string& key, const std::string& value) {
        KORA_RepositoryManager::getRepositoryObject(&session)->put(key, value, -1);
    }
    void Clear() {
        tester.Model().ClearTranscript();
        log.Clear();
    }
    // The messages written since the last Clear.
    std::vector<std::string> Sent() const { return tester.Model().ReceivedMessages(); }

    sim::InProcessTester tester;
    KORA_Algorithm* control = nullptr;
    KORA_Algorithm* start = nullptr;
    KORA_Algorithm* measure = nullptr;
};

}  // namespace cmw_t6290_test
