/*
 * Holds the state behind the Kelpa code: one state object per device session, and function-local
 * statics for the instrument, both sequence lists and the RF port text, which are built on first
 * call and shared by the whole process.
 */
#include "KelpaState.h"

#include "InstrumentModels.h"
#include "InstrumentSession.h"

KORA_Device_Danvik_Kelpa_Algorithm_State* KORA_Device_Danvik_Kelpa_Algorithm_State::State_Get(
    KORA_Device* device) {
    // State_Release is handed over with the key because the session ends the object through a void
    // pointer, and only the cast there restores the type that delete needs.
    return kora::instrument::SessionObject<KORA_Device_Danvik_Kelpa_Algorithm_State>(
        device, kora::instrument::kKelpaModel.stateKey, &State_Release);
}

void KORA_Device_Danvik_Kelpa_Algorithm_State::State_Release(void* state) {
    delete static_cast<KORA_Device_Danvik_Kelpa_Algorithm_State*>(state);
}

// Empties both loss point lists together, as they are filled in pairs; the counters are left to
// ResetCounters.
void KORA_Device_Danvik_Kelpa_Algorithm_State::ResetForTest() {
    m_OutputLossPoints.clear();
    m_InputLossPoints.clear();
    m_MeasurementTimeTotalMs = 0;
    m_SegmentDurationTotalMs = 0;
}

void KORA_Device_Danvik_Kelpa_Algorithm_State::ResetCounters() {
    m_AcquisitionCounter = 0;
    m_ConfiguredMeasureCounter = 0;
}

namespace kelpa {

InstrumentState& Instrument() {
    static InstrumentState instrument;
    return instrument;
}

KORA_Device_Danvik_Kelpa_Algorithms_AnalyzerSequenceFile& AnalyzerList() {
    static KORA_Device_Danvik_Kelpa_Algorithms_AnalyzerSequenceFile list;
    return list;
}

KORA_Device_Danvik_Kelpa_Algorithms_SourceSequenceFile& SourceList() {
    static KORA_Device_Danvik_Kelpa_Algorithms_SourceSequenceFile list;
    return list;
}

std::string& RfPortText() {
    static std::string text = "UNKNOWN";
    return text;
}

}  // namespace kelpa
