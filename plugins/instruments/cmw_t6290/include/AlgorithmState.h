#pragma once
// The plug-in's shared state: one object per host session, kept in the session
// under the model's state key, shared by every algorithm object of the plug-in
// in that session. It holds the equipment handle, what the tester can do, the
// number of the list segment being built, the resolved RF port names, the
// path-loss points fetched per port, the emission-mask areas sent to the tester
// and the running time totals of the sequence.
//
// Both plug-ins have the same fields. The CMW-H1 flag, the firmware 3.8 flag and
// the subframe total describe CMW testers only; the T6290 plug-in leaves them
// at zero (as it leaves the option flags, except the NR sub-6 option that its
// model row assumes), so that code shared by both models reads them alike.
//
// Lifecycle: created by the first State_Get of a session and freed by the
// session through State_Release when it ends. Between tests it keeps the
// handle, the tester flags and the port names; the path-loss map and the time
// totals restart at every Start Initialize (SegmentList_Reset), the segment
// number and total at every initialisation of the sequence. The equipment
// handle is released by the sequence control's Shutdown, not by the release.
//
// Only the host's thread uses it; nothing is locked.

#include <cstdint>
#include <map>
#include <string>

#include "KORA_Device.h"
#include "KORA_LogServices.h"
#include "ModelNames.h"
#include "PathLossPoints.h"

namespace cmw_t6290 {

// The path-loss points fetched for one port (shared with the other
// instrument plug-ins).
using PathLossTable = kora::instrument::PathLossTable;

// Capacity, terminator included, of the state's text fields.
inline constexpr std::size_t kStateTextSize = 64;
// The number of emission-mask areas the state keeps.
inline constexpr int kSemAreas = 10;

}  // namespace cmw_t6290

class KORA_CT_CLASS(Algorithm_State) {
  public:
    // The state of the device's session: the one registered under the model's
    // state key, else a new one registered there with State_Release. Throws
    // KORA_Exception (code 0) for a device without a session.
    static KORA_CT_CLASS(Algorithm_State) * State_Get(KORA_Device* device);
    // The session's release callback: destroys the object and its path-loss
    // entries; null does nothing.
    static void State_Release(void* object);
    // The state of the device's session with its path-loss map emptied and its
    // time totals (segment duration, measurement time, subframes) set to 0.
    static void SegmentList_Reset(KORA_Device* device);

    // Loads the path-loss points of the device's session into the tester: per
    // port in key order, a generator table "KORA_PathLoss__RF_Generator_<port>"
    // and an analyzer table "KORA_PathLoss__RF_Analyzer_<port>" (for the
    // directions that have points), each created with its points and
    // activated on the port in one OPC/ERR block of at most 2047 characters;
    // points that do not fit are left out and logged, as is a table name
    // longer than 63 characters. A refused block is logged with
    // its check number and the next table is written regardless. An empty map
    // is logged and nothing is sent.
    void PathLoss_Table_Create(const KORA_LogServicesHelper& log, KORA_Device* device);

    int m_EquipmentHandle = 0;  // 0 = none

    // Options the CMW identity check finds.
    bool m_OptionKM012 = false;
    bool m_OptionKV110 = false;
    bool m_OptionKM6000 = false;  // NR sub-6 measurement
    bool m_OptionKV110A = false;  // waveform library
    bool m_OptionH110A = false;
    bool m_OptionH110D = false;
    bool m_OptionH100H = false;
    bool m_PackageCMW_BASE = false;

    std::int32_t m_SegmentNumber = 0;  // the "%d" of every "SEGM%d" command
    std::int32_t m_SegmentTotal = 0;   // segments configured in the sequence

    bool m_SwitchUnit = false;    // the tester drives an RF switch unit
    bool m_OptionCMW_H1 = false;  // CMW: "*OPT?" lists "CMW-H1"
    bool m_Firmware38 = false;    // CMW: NR sub-6 measurement firmware 3.8 or later

    char m_GeneratorPort[cmw_t6290::kStateTextSize] = "UNKNOWN";
    char m_AnalyzerPort[cmw_t6290::kStateTextSize] = "UNKNOWN";
    char m_GeneratorPortList[cmw_t6290::kStateTextSize] = {};  // as configured, may list several
    char m_GeneratorConnectorGroup[cmw_t6290::kStateTextSize] = "UNKNOWN";
    char m_TxConverter[cmw_t6290::kStateTextSize] = "UNKNOWN";
    char m_RxConverter[cmw_t6290::kStateTextSize] = "UNKNOWN";
    bool m_SecondRxChain = false;

    std::int32_t m_SegmentDurationTotalMs = 0;  // every configured segment
    std::int32_t m_MeasurementTimeTotalMs = 0;  // the segments that measure something
    std::int32_t m_SubframeTotal = 0;           // CMW: for the log of the totals

    // Port name -> its points; keys in byte order.
    std::map<std::string, cmw_t6290::PathLossTable> m_PathLossPoints;

    // The emission-mask areas last sent (area k at index k - 1).
    std::uint8_t m_SemAreaCount = 0;
    double m_SemAreaStart[cmw_t6290::kSemAreas] = {};  // MHz
    double m_SemAreaStop[cmw_t6290::kSemAreas] = {};   // MHz
    double m_SemAreaLimit[cmw_t6290::kSemAreas] = {};  // dBm
};

namespace cmw_t6290 {
using AlgorithmState = ::KORA_CT_CLASS(Algorithm_State);
}
