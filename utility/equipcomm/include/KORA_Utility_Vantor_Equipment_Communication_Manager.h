#pragma once
// The equipment-communication manager of the utility library: the one way an
// instrument plug-in reaches its tester.
//
// Handle_Get reads the device's configuration string (items separated by '|',
// written KEY=value):
//   item 1       GPIB=<address>, CONNECT=<address>, VISA=<resource name>, or a
//                bare GPIB address; GPIB addresses read GPIBx::y::INSTR or
//                GPIBx::y::z::INSTR (board x, primary y, secondary z); item 1 is
//                split at its first '=' only, so a resource name may hold '='
//   item 2       RF_PORT_ID=<names> or RF_PORT_IDS=<names> (RfPortID_Get)
//   item 3 on    USRDLL=<library path>: the connection goes through that user
//                transport library (UserTransportLibrary.h)
// and gives an integer handle for the transport it opens, which every write,
// read, clear and time-out call carries. Handles are entries of a table:
// non-zero, never reused while the library is loaded; 0, and any value that is
// not a live handle, stands for no handle, with which every I/O call does
// nothing (nothing sent, nothing logged, BinRead false with count 0).
//
// Handle_Get also opens the session's equipment log and Handle_Release closes
// it. The log is a text file with LF line ends, one entry per exchange:
//   ---WRITE---
//   <mm>:<ss>:<mmm>\t<first ';'-piece of the command>;
//   <each further non-empty piece>;
// and
//   ---READ---
//   <mm>:<ss>:<mmm>\t<answer>
// (minutes, seconds and milliseconds of the local time after the exchange).
// The log belongs to the host session, so every handle of the session writes
// into it; the first Handle_Release of the session closes it. It is named
// "<log folder>\<UUT id>_<start time>_KORA_Log_EQUIP.txt", or by the host's
// log-configuration manager in managed mode, and is not written when the host
// repository's DisableEQUIP_Logging is "True".
//
// Failures: a configuration that names no transport is reported through the
// caller's log and gives 0; a transport that cannot be opened is reported
// ("<error name>:<text>") and throws the host's KORA_Exception "Invalid GPIB
// communications" or "Invalid VISA communications" (code 0). Reports begin
// with ten asterisks and end with ": Function,Line: <operation>,<line>".
//
// I/O failures reach the caller: a write that did not go out and a read that
// brought no whole answer (its time-out passed before the answer's end) are
// false, and reported through the log given to Handle_Get with the address
// and the text, which the buffer and the equipment log still get. When the
// transport finds the connection lost (the tester closed or reset it, or left
// the bus), that is reported once as "connection to the tester lost" with the
// address, and from then on every operation of the handle fails at once
// without touching the transport (a read gives an empty answer); nothing
// reconnects until the handle is released and a new one is got.
//
// Their `long` arguments are 32-bit.
//
// All members run on the host's algorithm thread; the handle table is locked,
// the log is not.

#include <cstdint>
#include <string>
#include <vector>

#include "kora_export.h"

class KORA_Device;
class KORA_LogServicesHelper;
struct KORA_Equipment_PrivateData_TYPE;
namespace EquipmentConfigString {
struct GpibAddressResult;
}

class KORA_EXPORT KORA_Utility_Vantor_Equipment_Communication_Manager {
  public:
    static int Handle_Get(KORA_Device* device, KORA_LogServicesHelper* log);
    // Destroys the transport, sets *handle to 0 (a 0 handle is skipped), then
    // closes the equipment log of the device's session.
    static void Handle_Release(int* handle, KORA_Device* device, KORA_LogServicesHelper* log);

    // Sends `length` bytes, then logs the command's text (up to its NUL, never
    // past `length`). True when the transport sent them.
    static bool Equipment_WriteTo(int handle, char* command, std::int32_t length);
    static bool Equipment_WriteTo(int handle, char* command);
    // Reads one answer into the buffer: at most size - 1 characters, always
    // terminated, one trailing line feed removed; then logs it. True only for
    // a whole answer (see above for a cut one).
    static bool Equipment_ReadFrom(int handle, char* buffer, std::int32_t size);
    // A read of at most `size` bytes without the term char; count = bytes read.
    static bool BinRead(int handle, unsigned char* buffer, int size, int& count);
    // True once the handle's connection to the tester is lost (false for no
    // handle): a wait on the tester can end at once instead of polling on.
    static bool Equipment_ConnectionLost(int handle);
    static void Equipment_Clear(int handle);
    static void Equipment_SetTimeOut(int handle, int seconds);

    // The first RF port name of item 2 into `out` (`size` bytes, 64 without the
    // argument). False, with `out` untouched, when item 2 is missing, holds
    // neither key, or names a port that does not fit the buffer whole; the
    // logging forms report why.
    static bool RfPortID_Get(KORA_Device* device, char* out, int size);
    static bool RfPortID_Get(KORA_Device* device, char* out);
    static bool RfPortID_Get(KORA_Device* device, KORA_LogServicesHelper* log, char* out, int size);
    static bool RfPortID_Get(KORA_Device* device, KORA_LogServicesHelper* log, char* out);

    // The receive and transmit calibration-path numbers of the current DUT
    // (host repository, per DUT index, else station-wide) into 64-byte buffers,
    // each only when its value is not empty. A value that does not fit throws
    // KORA_Exception naming its key (code 0), with both buffers untouched.
    static void GetCalPathNumbers(KORA_Device* device, char* const rx, char* const tx);
    // The analyzer and generator connectors of the current DUT's RF port
    // configuration "x:analyzer:generator" into 64-byte buffers; both untouched
    // when none is set. A malformed configuration, or a connector text that
    // does not fit, throws KORA_Exception "RF Port configuration is not valid"
    // (code 0).
    static void GetMciPortConfig(KORA_Device* device, char* const analyzer, char* const generator);

  private:
    static std::vector<std::string> ParseConfigString(char* configuration);
    // Reports what the reading of a GPIB address found wrong with it; an
    // unreadable number also throws KORA_Exception "Invalid GPIB
    // communications" before any bus traffic.
    static void ReportGPIBAddress(KORA_LogServicesHelper* log,
                                  const EquipmentConfigString::GpibAddressResult& result);
    static std::vector<std::string> ParseString(const std::string& text, const std::string& separator);
    static KORA_Equipment_PrivateData_TYPE* GetPrivateData(void* session);
    static void ReleasePrivateData(void* data);
};
