#pragma once
// What the Kelpa algorithms share: the per-session state object, kept in the
// session under its key, and the plug-in-wide instrument context.
//
// One process-wide instrument context: every session of the process writes
// through one handle copy and fills one pair of sequence lists, so one loaded
// Kelpa plug-in drives one tester, and sessions of one process must not run
// Kelpa algorithms at the same time (nothing is locked).

#include <string>
#include <utility>
#include <vector>

#include "SequenceFiles.h"

class KORA_Device;

class KORA_Device_Danvik_Kelpa_Algorithm_State {
  public:
    // The session's object, created (in its initial state) and registered
    // under the key on first use. A device without a session throws
    // KORA_Exception (code 0).
    static KORA_Device_Danvik_Kelpa_Algorithm_State* State_Get(KORA_Device* device);
    static void State_Release(void* state);

    // The per-test reset of the Start step: loss points emptied, time totals 0.
    void ResetForTest();
    // Acquisition counter and configured-measure counter to 0.
    void ResetCounters();

    int m_EquipmentHandle = 0;
    std::string m_StandardText;
    int m_AcquisitionCounter = 0;
    int m_ConfiguredMeasureCounter = 0;
    std::vector<std::string> m_WaveformNames;  // bandwidth keys 1..7
    int m_MeasurementTimeTotalMs = 0;
    int m_SegmentDurationTotalMs = 0;
    std::vector<std::pair<double, double>> m_OutputLossPoints;  // (MHz, dB)
    std::vector<std::pair<double, double>> m_InputLossPoints;
};

namespace kelpa {

using State = ::KORA_Device_Danvik_Kelpa_Algorithm_State;

// The plug-in-wide instrument state: the handle every write and read goes
// through (a copy of the handle of the session that opened it last) and the
// flag that the alignment has been dealt with since that handle was set.
class InstrumentState {
  public:
    int Handle() const { return m_Handle; }
    // Setting or clearing the handle also clears the alignment flag.
    void SetHandle(int handle) {
        m_Handle = handle;
        m_AlignmentDone = false;
    }
    bool AlignmentDone() const { return m_AlignmentDone; }
    void SetAlignmentDone() { m_AlignmentDone = true; }
    // The one-time preparation ran (once per loaded plug-in, never cleared).
    bool Prepared() const { return m_Prepared; }
    void SetPrepared() { m_Prepared = true; }

  private:
    int m_Handle = 0;
    bool m_AlignmentDone = false;
    bool m_Prepared = false;
};

// The plug-in-wide objects, made when first used and kept until the library is
// unloaded.
InstrumentState& Instrument();
KORA_Device_Danvik_Kelpa_Algorithms_AnalyzerSequenceFile& AnalyzerList();
KORA_Device_Danvik_Kelpa_Algorithms_SourceSequenceFile& SourceList();
// The RF port identifier read at each Start Initialize ("UNKNOWN" at first).
std::string& RfPortText();

}  // namespace kelpa
