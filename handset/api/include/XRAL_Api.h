#pragma once
// The handset library's API: C-style functions that connect to a handset,
// control the connection's logs, switch the phone's modes and identify it,
// run FTM command sequences (the XRAL_FTM_SEQ_ functions), send the cellular
// RF-test commands and ask for the calibration paths.
//
// Conventions:
//  * Results are one byte, 1 for success and 0 for failure. A handle that
//    names no context, or whose connection object cannot be built, gives 0
//    (XRAL_DisconnectServer then does nothing).
//  * Every function resolves its handle to the context's connection object
//    (Diag_FTM), built on first use for the library mode in force, and logs
//    its own name: a *name line* (the name alone, at LOG_C_HIGH_LEVEL_START)
//    or a *formatted line* (name and arguments, written only once the
//    connection's text log has been started).
//  * No exception leaves a function of this API.
//  * The functions have C linkage and stay hidden inside each library that
//    compiles the handset library: every such library has its own contexts.
//
// Settled where the texts differ:
//  * Library modes are 0 SERLINK (a COM port, or the caller's callbacks),
//    1 ZONR (phone server), 2 WENK (service bus). They are not the transport
//    values of the handset plug-in's configuration (0 to 4); the plug-in maps
//    its value onto a library mode.
//  * The handle is an opaque value naming a context. It is no lock and no
//    kernel object: nothing waits on it, and contexts have no lock of their own.
//  * The time-out line keeps both spellings: this API writes
//    "XRAL_ConfigureTimeOut( eTimeOutId = %d, iNewValue_ms = %d )", the
//    connection object "XRAL_ConfigureTimeOut( eTimeOutId = %d, iNewValue_ms = %d)".
//  * The library takes no lock: contexts, connection objects, the library mode,
//    the serial-port list and the port-info client are used from ONE caller
//    thread (the host's thread, as the handset plug-in calls it). Only the
//    library's own threads (receive, dispatcher, and those of the clients) run
//    beside it, through queues that carry their own locks.
//
// Connecting and listing:
//  * ports listed from the registry keep their 16-bit number (COM300 is 300);
//  * XRAL_ConnectServerWithWait takes a context only while the call holds
//    none, so a retried connect adds exactly one reference on success, and a
//    time-out closes the port and releases that reference (port 0xFFFF with
//    no phone leaves no context in use);
//  * log file names are cut to 499 characters, API lines to 3,999 and FTM
//    result lines to 1,023.

#include <cstdint>
#include <string>
#include <vector>

#include "FTM_RF_Test_Types.h"
#include "SerialPort.h"
#include "XRalTypes.h"

extern "C" {

// "XRAL V6.1.431,SERLINK" (mode 0), "...,ZONR" (mode 1), "...,WENK" (any
// other mode), with its terminating zero; `version` holds at least 32 bytes.
void XRAL_GetLibraryVersion(char* version);
void XRAL_SetLibraryMode(std::uint8_t mode);

// Connects with retries until the phone answers or `timeoutMs` has passed
// (one attempt at least, 10 ms apart); port 0xFFFF takes the first port that
// has a phone. Null when no attempt succeeded. In library mode 0 a COM port
// that the system does not open ends the attempts at once (the time-out is
// for a handset that is there but does not answer yet).
XRAL_HANDLE XRAL_ConnectServerWithWait(std::uint16_t port, std::uint32_t timeoutMs);
// The system's error (a Win32 code) of the last XRAL_ConnectServerWithWait
// on `port` when it ended because the COM port could not be opened; 0 when
// it did not, or when the last connect was made on another port.
std::uint32_t XRAL_GetPortOpenError(std::uint16_t port);
// Library mode 0 through the caller's functions (user data: the handle, user
// port: `port`); a non-zero `framing` frames packets with HDLC. Gives the
// handle even when the transport did not open (ask XRAL_IsPhoneConnected).
XRAL_HANDLE XRAL_ConnectServer_UserDefinedTransport(std::uint16_t port, XRAL_UserWriteFunction write,
                                                    XRAL_UserReadFunction read, XRAL_UserFlushFunction flush,
                                                    std::uint8_t framing, std::uint8_t reserved);
// Closes the port (which ends the text log) and releases one reference.
void XRAL_DisconnectServer(XRAL_HANDLE handle);
std::uint8_t XRAL_IsPhoneConnected(XRAL_HANDLE handle);
// Ids 0 to 21: the connection's time-outs; 22: the software-download time-out
// (library mode 1 only); above: false.
std::uint8_t XRAL_ConfigureTimeOut(XRAL_HANDLE handle, std::uint32_t timeOutId, std::int32_t milliseconds);

std::uint8_t XRAL_StartLogging(XRAL_HANDLE handle, const char* fileName);
std::uint8_t XRAL_StopLogging(XRAL_HANDLE handle);
std::uint8_t XRAL_StartDLF_Logging(XRAL_HANDLE handle, const char* fileName);
std::uint8_t XRAL_StopDLF_Logging(XRAL_HANDLE handle);
std::uint8_t XRAL_SetLogFlags(XRAL_HANDLE handle, std::uint32_t logFlags);
// One line at `level` (echoed on the console when `echo` is 1); false
// without a connection object.
std::uint8_t XRal_LogApiCall(XRAL_HANDLE handle, std::uint32_t level, const char* text, std::uint8_t echo);

// The version record: texts of 11 or 8 characters, each written with a
// terminating zero (dates need 12 bytes, times and the version directory 9).
std::uint8_t XRAL_DIAG_VERNO_F(XRAL_HANDLE handle, char* compileDate, char* compileTime, char* releaseDate,
                               char* releaseTime, char* versionDirectory, std::uint8_t* stationClassMark,
                               std::uint8_t* caiRevision, std::uint8_t* mobileModel,
                               std::uint16_t* firmwareRevision, std::uint8_t* slotCycleIndex,
                               std::uint8_t* vocoderMajor, std::uint8_t* vocoderMinor);
// The texts need 128 bytes each (longer texts are cut).
std::uint8_t XRAL_DIAG_EXT_BUILD_ID_F(XRAL_HANDLE handle, std::uint32_t* hardwareVersion,
                                      std::uint32_t* model, char* softwareRevision, char* modelText);
std::uint8_t XRAL_DIAG_SetPhoneLoggingState(XRAL_HANDLE handle, std::uint8_t enable);
std::uint8_t XRAL_DIAG_SetMessageFilter(XRAL_HANDLE handle, std::uint16_t subsystemId,
                                        std::uint32_t runtimeMask);
std::uint8_t XRAL_ChangeFTM_ModeRuntime(XRAL_HANDLE handle, std::uint8_t ftmMode);

// --- FTM command sequences. "Sequence mode" is batch mode: between
// XRAL_FTM_SEQ_ActivateBatchMode and XRAL_FTM_SEQ_DeactivateBatchMode the
// queueable RF-test commands (radio configure, Rx measure, Tx control, Tx
// measure, wait trigger, capability query, unified Tx information, self-test
// switch) are queued and return 1 as soon as they are; waits and timing
// markers are queued with them. Sequencer mode 0 runs the queue on the
// handset's own sequencer, any other value (the default) on the PC.
//
// OUTPUTS GIVEN IN BATCH MODE MUST LIVE UNTIL THEIR RESPONSES ARRIVE: a queued
// command keeps the addresses of its error-code, status and response-list
// outputs and fills them only when the queue's responses are there: at
// XRAL_FTM_SEQ_GET_COMPRESSED_MULTIPLE_COMMAND_RESPONSE_DATA (response type
// 1), at the end of XRAL_FTM_SEQ_EXECUTE_QUEUE or
// XRAL_FTM_SEQ_WaitForQueueCompletion (response type 0, also after a time-out,
// from what was reported), or never when the batch ends first. The fetch and
// the end of the wait forget the addresses once they are filled, and so does
// deactivation. Pass outputs that outlive the sequence (never stack locals of
// a function that returns before the fetch).
//
// Statuses are 0 on success and 1 on a refusal. Completed flag: 1 the
// sequence completed, 0 it did not within time-out id 21, 2 the execute
// request failed.
std::uint8_t XRAL_FTM_SEQ_ActivateBatchMode(XRAL_HANDLE handle);
std::uint8_t XRAL_FTM_SEQ_DeactivateBatchMode(XRAL_HANDLE handle);
std::uint8_t XRAL_FTM_SEQ_SetSequencerMode(XRAL_HANDLE handle, std::uint8_t flag);
// Non-zero: queue packets are deflated with zlib (only while batch mode is on).
std::uint8_t XRAL_FTM_SEQ_SetPayloadType(XRAL_HANDLE handle, std::uint8_t flag);
// 0: responses from the sequencer reports; 1: fetched in one request.
std::uint8_t XRAL_FTM_SEQ_SetResponseType(XRAL_HANDLE handle, std::uint16_t type);
// Only while the queue is empty: up to 53,248 bytes with compressed payloads,
// 13,312 without.
std::uint8_t XRAL_FTM_SEQ_Resize_Command_Buffer(XRAL_HANDLE handle, std::uint16_t size);
std::uint8_t XRAL_FTM_SEQ_CLEAR_QUEUE(XRAL_HANDLE handle, std::uint16_t* status);
std::uint8_t XRAL_FTM_SEQ_ADD_WAIT(XRAL_HANDLE handle, std::int32_t waitUs, std::uint16_t* status);
std::uint8_t XRAL_FTM_SEQ_ADD_TIMING_MARKER(XRAL_HANDLE handle, std::uint16_t* status);
// Executes and waits up to time-out id 21.
std::uint8_t XRAL_FTM_SEQ_EXECUTE_QUEUE(XRAL_HANDLE handle, std::uint16_t* ftmErrorCode,
                                        std::uint8_t* completed);
std::uint8_t XRAL_FTM_SEQ_EXECUTE_QUEUE_No_Wait(XRAL_HANDLE handle);
std::uint8_t XRAL_FTM_SEQ_WaitForQueueCompletion(XRAL_HANDLE handle, std::uint16_t* ftmErrorCode,
                                                 std::uint8_t* completed);
// Fetches the executed commands' responses into their outputs (`unused` is
// not read); a non-zero control asks for deflated data. 0 when no command
// had outputs, or the fetch failed.
std::uint8_t XRAL_FTM_SEQ_GET_COMPRESSED_MULTIPLE_COMMAND_RESPONSE_DATA(XRAL_HANDLE handle, void* unused,
                                                                        std::uint8_t compressionControl);

// --- RF-test commands (the handle's RF-test object; 0 without one). The
// response list's count is set to 0 before sending and never exceeds the
// properties copied into it (at most 512). Errors the handset reports are
// not failures: the call returns 1 and the error-code output carries them.
std::uint8_t XRAL_DIAG_READ_ESN_F(XRAL_HANDLE handle, std::uint32_t* esn);
std::uint8_t XRAL_FTM_RF_SET_SELFTEST_MODE(XRAL_HANDLE handle, std::uint8_t enable);
std::uint8_t XRAL_FTM_RF_TEST_CMD_RADIO_CONFIGURE(XRAL_HANDLE handle, std::uint32_t selectorA,
                                                  std::uint32_t selectorB,
                                                  const FTM_RF_TEST_PROPERTY_LIST* request,
                                                  FTM_RF_TEST_PROPERTY_LIST* response,
                                                  std::uint32_t* ftmErrorCode, std::uint32_t* secondStatus);
std::uint8_t XRAL_FTM_RF_TEST_CMD_RX_MEASURE(XRAL_HANDLE handle, std::uint32_t selectorA,
                                             std::uint32_t selectorB,
                                             const FTM_RF_TEST_PROPERTY_LIST* request,
                                             FTM_RF_TEST_PROPERTY_LIST* response, std::uint32_t* ftmErrorCode,
                                             std::uint32_t* secondStatus);
std::uint8_t XRAL_FTM_RF_TEST_CMD_TX_CONTROL(XRAL_HANDLE handle, std::uint32_t selectorA,
                                             std::uint32_t selectorB,
                                             const FTM_RF_TEST_PROPERTY_LIST* request,
                                             FTM_RF_TEST_PROPERTY_LIST* response, std::uint32_t* ftmErrorCode,
                                             std::uint32_t* secondStatus);
std::uint8_t XRAL_FTM_RF_TEST_CMD_COMMAND_CAPABILITY_QUERY(XRAL_HANDLE handle, std::uint32_t selectorA,
                                                           std::uint32_t selectorB,
                                                           const FTM_RF_TEST_PROPERTY_LIST* request,
                                                           FTM_RF_TEST_PROPERTY_LIST* response,
                                                           std::uint32_t* ftmErrorCode,
                                                           std::uint32_t* secondStatus);
// Sent at once, also in batch mode.
std::uint8_t XRAL_FTM_RF_TEST_CMD_QUERY_RECOMMENDED_RADIO_ALLOCATION(XRAL_HANDLE handle,
                                                                     const FTM_RF_TEST_PROPERTY_LIST* request,
                                                                     FTM_RF_TEST_PROPERTY_LIST* response,
                                                                     std::uint32_t* ftmErrorCode,
                                                                     std::uint32_t* secondStatus);
std::uint8_t XRAL_FTM_RF_TEST_CMD_TX_MEASURE(XRAL_HANDLE handle, const FTM_RF_TEST_PROPERTY_LIST* request,
                                             FTM_RF_TEST_PROPERTY_LIST* response, std::uint32_t* ftmErrorCode,
                                             std::uint32_t* secondStatus);
std::uint8_t XRAL_FTM_RF_TEST_CMD_WAIT_TRIGGER(XRAL_HANDLE handle, const FTM_RF_TEST_PROPERTY_LIST* request,
                                               FTM_RF_TEST_PROPERTY_LIST* response,
                                               std::uint32_t* ftmErrorCode, std::uint32_t* secondStatus);
// Sent at once, also in batch mode.
std::uint8_t XRAL_FTM_SET_TRM_ANT_PORT_STATE(XRAL_HANDLE handle, std::uint8_t portState, std::uint8_t* byteB,
                                             std::uint8_t* byteA);
std::uint8_t XRAL_FTM_UNIFIED_TX_INFO_QUERY(XRAL_HANDLE handle, const FTM_RF_TEST_PROPERTY_LIST* request,
                                            FTM_RF_TEST_PROPERTY_LIST* response, std::uint32_t* ftmErrorCode,
                                            std::uint32_t* infoWord);
// The request's `count` properties are read (at most what fits one request:
// 680); `result` is zeroed and filled (43,835,622 bytes, the caller's).
std::uint8_t XRAL_FTM_GET_UNIFIED_TX_RX_CAL_PATH_INFO(XRAL_HANDLE handle,
                                                      const FTM_RF_TEST_PROPERTY_LIST* request,
                                                      FTM_UNIFIED_TX_RX_CAL_PATH_INFO* result);

// Formatted lines for other parts of the library: printf-style, at most
// 3,999 characters, written through the handle's connection object once its
// text log has been started (at LOG_C_HIGH_LEVEL_START and
// LOG_C_HIGH_LEVEL_STOP).
void XRal_LogApiText(XRAL_HANDLE handle, const char* format, ...) __attribute__((format(printf, 2, 3)));
void XRal_LogApiResultText(XRAL_HANDLE handle, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // extern "C"

// --- inside the library

// The process-wide library mode.
std::int32_t XRal_GetLibraryMode();
// "XRAL V6.1.431,<mode name>".
std::string XRal_GetLibraryVersionText();
// Fills up to `count` ports that have a phone (skipping `ignoreList`), sets
// `count` to the number found. Mode 0 walks the serial-port registry and pings
// each port (false, and `count` unchanged, when the registry lists no port);
// modes 1 and 2 ask their client (false with a count of 0 without one).
bool XRal_GetAvailablePhonesPortList(std::uint16_t& count, std::uint16_t* ports, std::uint16_t ignoreCount,
                                     const std::uint16_t* ignoreList);
// Refills the process-wide serial-port list from the registry key
// HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM; false when it cannot be
// opened.
bool XRal_EnumerateSerialPorts();
const std::vector<std::uint16_t>& XRal_SerialPortList();
