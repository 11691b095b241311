#pragma once
// What the handset algorithms of one host session share: the state record
// (handset handle, command and segment counters, the Measure time sum, the
// carriers last configured on the handset) and the FTM RF-test manager, both
// kept in the session under their MobileSessionNames keys and fetched by every
// algorithm's Initialize (created and registered on first use, freed by the
// session through their release callbacks). Algorithms deleted and recreated
// by the factory find the same objects again.
//
// Also the per-algorithm response store: where the RF-test builders leave the
// responses and result words of the commands an algorithm issues. In batch mode
// the handset library writes them at the fetch, after the Configure that
// queued the commands has returned, so the store lives on the heap with its
// algorithm object for the whole sequence.
//
// Only the host's thread touches these objects; nothing is locked.

#include <cstdint>
#include <memory>

#include "FTM_RF_Test_Types.h"
#include "FtmRfTest_Records.h"
#include "KORA_Algorithm_Vantor_SUB6_Inputs.h"
#include "XRalTypes.h"

class KORA_Device;
class KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager;

struct KORA_Device_Vantor_Mobile_Algorithm_State_RFDAX_TYPE {
    XRAL_HANDLE m_Handle = nullptr;         // the session's DUT; null: not connected
    std::int32_t m_CommandIndex = 0;        // "[%d]" of the next command's log line
    std::int32_t m_MeasureTimeSum_ms = 0;   // Measure segments queued since the last Start
    std::int32_t m_SegmentIndex = 0;        // Measure segments configured since the last reset
    std::int32_t m_ULModulationType = 0;    // last configured
    std::int32_t m_DLModulationType = 0;    // last configured
    std::uint8_t m_WaveformType = 0;        // last configured transmit waveform
    KORA_SUB6_CC_Data m_Carrier[10] = {};   // as last configured on the handset, carrier order
};

// The handset algorithms, for the resets their Initialize makes.
enum class KORA_MobileAlgorithmKind { SequenceControl, Init, Start, Measure, Stop };

// The session's state of the device, created (zero, handle null, carriers
// default-constructed) and registered on first use. Null for a device without
// a session.
KORA_Device_Vantor_Mobile_Algorithm_State_RFDAX_TYPE* GetAlgorithmState(KORA_Device* device);
// The session's FTM RF-test manager, by the same rule (constructed with the
// session).
KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager* GetFtmRfTestManager(KORA_Device* device);
// The session's state when there is one (never creates it).
KORA_Device_Vantor_Mobile_Algorithm_State_RFDAX_TYPE* FindAlgorithmState(KORA_Device* device);

// What an algorithm's Initialize resets in the shared state besides fetching
// both objects: Start sets the segment index to 0; Measure writes the reset
// values into the ten carriers (FTM band 9999, so that the next Measure always
// reconfigures the radio); Init and Stop change nothing. Sequence control's
// resets (command index, handle, manager flag) are its own Initialize's.
void ApplyInitializeResets(KORA_Device_Vantor_Mobile_Algorithm_State_RFDAX_TYPE& state,
                           KORA_MobileAlgorithmKind kind);
// One carrier as Measure's Initialize resets it.
void ResetMeasureCarrier(KORA_SUB6_CC_Data& carrier);

// The command kinds whose responses an algorithm keeps.
enum class KORA_MobileResponseKind : std::size_t {
    RadioConfigure,
    RxMeasure,
    RxFrequencyError,
    TxMeasure,
    UnifiedTxInfo,
    TxControlOn,
    TxControlOff,
    DropRadio,
    StartTechnology,
    StopTechnology,
    WaitTrigger,
    Count
};

// One command's outputs: its response list and the two words the library fills
// (FTM error code and second status).
struct KORA_MobileResponse {
    FTM_RF_TEST_PROPERTY_LIST list;
    std::uint32_t ftmError = 0;
    std::uint32_t status = 0;
};

// The response store of one algorithm object (one per Init, Start, Measure and
// Stop object, not shared). Every list starts with count 0 (no response), the
// words 0, the allocation summary all-ones.
struct KORA_MobileResponseStore {
    KORA_MobileResponseStore();

    KORA_MobileResponse& operator[](KORA_MobileResponseKind kind) {
        return m_Commands[static_cast<std::size_t>(kind)];
    }
    const KORA_MobileResponse& operator[](KORA_MobileResponseKind kind) const {
        return m_Commands[static_cast<std::size_t>(kind)];
    }

    KORA_MobileResponse m_Commands[static_cast<std::size_t>(KORA_MobileResponseKind::Count)];
    KORA_MobileResponse m_EstimatedSensitivity;  // Measure's second receive measurement
    RadioAllocationSummary m_AllocationSummary;
};

// A store on the heap, as the algorithms hold it.
std::unique_ptr<KORA_MobileResponseStore> MakeResponseStore();
