#pragma once
// The Falvo plug-in's shared object: one per host session, kept in the session
// under its key, reached by every Falvo program through the device alone
// (Utility_Get). It holds the session's own connection to the tester, the
// switches of the device configuration, the token, the ports, the modules and
// the bookkeeping of the segment sequence the test builds.
//
// The socket belongs to the session's object, not to the process: a second
// session opens a connection of its own and leaves the first one's alone.

#include <deque>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "PathLossPoints.h"

class KORA_Device;
class KORA_LogServicesHelper;

namespace falvo {

// One segment of the sequence the Measure steps build (filled by the segment
// definition; kept here so that collect finds what each step configured).
struct Segment {
    bool measured = false;  // the segment captures and is fetched
    int powerAverages = 0;
    int spectrumAverages = 0;
    int modulationAverages = 0;
    int channelBandwidthKHz = 0;
};

// The value every last-set field starts a test with, so that the first
// comparison always differs (SCPI's "not a number").
inline constexpr double kNotSet = 9.91e37;

// Tester types of the identity check.
enum TesterType { kTesterUnknown = 0, kTesterUnsupported = 1, kTesterSupported = 2 };

}  // namespace falvo

class KORA_Device_Brenwick_Falvo_Algorithm_Utility {
  public:
    // The session's object, created in its initial state and registered under
    // the key on first use. A device without a session throws KORA_Exception.
    static KORA_Device_Brenwick_Falvo_Algorithm_Utility* Utility_Get(KORA_Device* device);
    // The frame's name for the same.
    static KORA_Device_Brenwick_Falvo_Algorithm_Utility* State_Get(KORA_Device* device) {
        return Utility_Get(device);
    }
    // The session's release callback: destroys the object (it does not close
    // the socket: the sequence control's Shutdown does).
    static void Utility_Release(void* object);

    // Reads the device configuration (the CONNECT item and the switches),
    // starts the socket layer once per object and connects: the socket handle,
    // or 0 (logged) when no connection was made.
    static int Handle_Get(KORA_Device* device, KORA_LogServicesHelper* log);

    // Closes the connection (a held token given back first by the caller) and
    // forgets the token number and a loss of the connection.
    void CloseConnection();

    // Module texts and last-set values to their per-test values; segments and
    // loss points emptied.
    void Segments_Reset();

    int m_hSocket = 0;  // 0: no connection
    int m_SegmentIndex = 0;
    std::vector<falvo::Segment> m_Segments;
    int m_MeasuredSegmentCounter = 0;

    bool m_SequenceTimestamps = false;
    bool m_ModuleCombine = false;
    bool m_SaveCapture = false;
    bool m_UseTestPlanReferenceLevel = false;
    bool m_EnablePathLoss = true;

    std::string m_AnalyzerModule;
    std::string m_GeneratorModule;
    std::string m_Router;
    std::string m_Marker;
    std::string m_ChannelModule;

    int m_SegmentDurationTotalMs = 0;
    int m_MeasurementTimeTotalMs = 0;

    kora::instrument::PathLossPoints m_PathLossPoints;

    bool m_FirstReferenceLevelPending = false;
    bool m_WideBandTimerSet = false;
    bool m_LastGeneratorModulationOn = false;
    double m_LastTimer1Time = 0;
    double m_GeneratorFrequency = 0;
    double m_GeneratorLevel = 0;
    double m_AnalyzerFrequency = 0;
    double m_UplinkPower = 0;
    double m_TriggerOffset = 0;
    double m_CaptureTime = 0;

    std::ostringstream m_SequenceText;

    bool m_TokenHeld = false;
    int m_TokenNumber = -1;

    std::string m_TcpPortText;
    std::vector<std::string> m_GeneratorPorts;
    std::string m_AnalyzerPort;

    bool m_WinsockStarted = false;
    int m_SendTimeoutMs = -1;
    // The tester's host and port, as the reports name it.
    std::string m_TesterAddress;
    // Set when the tester closed or reset the connection: nothing more is
    // sent on it until it is closed and made anew.
    bool m_ConnectionLost = false;
    // The receive buffer of the connection's replies, made on first use.
    std::unique_ptr<char[]> m_ReceiveBuffer;
    int m_TesterType = falvo::kTesterUnknown;
    bool m_PortsFromMultiplex = false;
    std::deque<std::string> m_PendingPortCommands;
};

namespace falvo {
using Utility = ::KORA_Device_Brenwick_Falvo_Algorithm_Utility;
}  // namespace falvo
