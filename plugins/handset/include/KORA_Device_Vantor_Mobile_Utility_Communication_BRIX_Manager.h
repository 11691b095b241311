#pragma once
// How the handset plug-in reaches the DUT: the handset library's handle of a
// device, obtained from the device's connection item
//   CONNECT=mode:port[:TIMEOUT_SEC:seconds]
// (mode "ZONR", "SERLINK", "USER_DEFINED" or "WENK"; items of the device
// configuration separated by "|"; without a CONNECT item the whole
// configuration is the connection value), the release of the handle at the end
// of a sequence, and the plug-in's own serial port behind the caller-supplied
// transport of "USER_DEFINED".
//
// The session's transport value (MobileSessionNames::DIAG_TRANSPORT_MODE, four
// bytes): 0 ZONR, 1 SERLINK, 2 USER_DEFINED, 3 WENK, 4 none; it is not the
// library mode (ZONR sets library mode 1, SERLINK 0, WENK 2).
//
// Limits of the parsing: a configuration of at most 127 characters, at most 10
// items, each of at most 10 "="-separated parts of at most 127 characters; a
// connection value of at most 63 characters, of at most 10 fields of at most
// 19 characters. A configuration beyond any limit is refused as a bad format
// (logged, no connection), never cut. The library's ports are 16-bit: a port
// (or a "VANT_MOBILE_COM_OVERRIDE") outside 1 to 65535 is refused the same
// way rather than wrapped onto another port; -1 still asks for any port.
//
// A COM port that cannot be opened fails the connect at once (no time-out is
// waited on it); the error line names the port, what it is mapped to (or that
// nothing maps it) and the system's reason, before the loopback error.
//
// Only the host's thread calls GetHandle and ReleaseHandle; the library calls
// the three transport callbacks on its own threads. Sleeps go through the
// platform layer's Sleep (a test clock counts them).

#include <cstdint>
#include <string>
#include <vector>

#include "XRalTypes.h"

class KORA_Device;
class KORA_LogServicesHelper;
struct KORA_Device_Vantor_Mobile_Algorithm_State_RFDAX_TYPE;

// The transport values published in the session.
enum KORA_MOBILE_DIAG_TRANSPORT_MODE : std::uint32_t {
    KORA_MOBILE_DIAG_TRANSPORT_ZONR = 0,
    KORA_MOBILE_DIAG_TRANSPORT_SERLINK = 1,
    KORA_MOBILE_DIAG_TRANSPORT_USER_DEFINED = 2,
    KORA_MOBILE_DIAG_TRANSPORT_WENK = 3,
    KORA_MOBILE_DIAG_TRANSPORT_NONE = 4,
};

// The connection item of a device configuration, as parsed.
struct KORA_MobileConnection {
    bool wellFormed = false;  // two fields at least, every limit kept, a port 1 to 65535 or -1
    std::uint32_t transport = KORA_MOBILE_DIAG_TRANSPORT_NONE;
    std::int32_t port = -1;            // the second field's leading integer
    std::int32_t timeoutSeconds = 20;  // "TIMEOUT_SEC" as the third of four fields or more

    // The connect's time-out: the seconds in milliseconds, 0 for none or
    // fewer, and the longest 32 bits hold for more seconds than they can say.
    std::uint32_t TimeoutMs() const;
};

class KORA_Device_Vantor_Mobile_Utility_Communication_BRIX_Manager {
  public:
    static constexpr const char* kFunction = "KORA_Device_Vantor_Mobile_Utility_Communication_BRIX_Manager::GetHandle";

    // The device's handle: the one it holds while the phone answers, else a new
    // connection made as its configuration says, with the library's text and
    // DLF logs started; null (logged) when there is none. A log switched on
    // that cannot be started (a link or a non-regular file at its name) is
    // logged with the file and why, the new connection is closed again and
    // KORA_Exception is thrown.
    static XRAL_HANDLE GetHandle(KORA_Device* device, KORA_LogServicesHelper* logger);
    // Stops both logs of the state's handle, forgets the handle (state and
    // device), and tells the log-configuration manager that the logs ended when
    // it handles them. The library's context stays open.
    static void ReleaseHandle(KORA_Device_Vantor_Mobile_Algorithm_State_RFDAX_TYPE* state, KORA_Device* device,
                              KORA_LogServicesHelper* logger);

    // Opens the plug-in's serial port on COM<port> (closing the one open
    // before): 0, or the platform's error code.
    static std::uint32_t OpenUserDefinedTransport(std::int32_t port);
    // Closes the plug-in's port when it is open (tests; nothing in a run
    // closes it but the next open).
    static void CloseUserDefinedTransport();
    static bool UserDefinedTransportOpen();
    // The platform handle of the plug-in's port (null while none is open), for
    // tests that read back the line settings.
    static void* UserDefinedTransportPort();

    // The transport callbacks. Each answers 1118 (no serial device) while no
    // port is open, else the thread's last error after acting.
    static std::int32_t TransportWrite(void* ignored, std::int32_t ignoredPort, std::int32_t count,
                                       const std::uint8_t* bytes, std::int32_t* written);
    static std::int32_t TransportRead(void* ignored, std::int32_t ignoredPort, std::int32_t* count,
                                      std::uint8_t* buffer);
    static std::int32_t TransportFlush(void* ignored, std::int32_t ignoredPort);

    // Where the callbacks' trace characters ("w" per write, "r" per read that
    // got bytes) go: standard output unless a sink is set (null restores it).
    using TraceSink = void (*)(char);
    static void SetTraceSink(TraceSink sink);

    // The connection item of a configuration text (no logging).
    static KORA_MobileConnection ParseConnection(const char* config);
};
