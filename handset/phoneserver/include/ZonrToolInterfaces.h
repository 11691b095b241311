#pragma once
// The phone-server tool's COM interfaces, as its clients reach them: by IID
// and method position. The client (handset/phoneserver) calls them and the
// fake tool (sim/phoneserver) implements them, so both build from this one
// header.
//
// Positions count from 0, with 0-2 QueryInterface, AddRef and Release. Every
// position the clients do not use is a reserved slot answering E_NOTIMPL, so
// the declaration order shows each method's position (written beside it).
// Every method returns an HRESULT.
//
// The port and phone records the configuration agent fills are laid out by
// the tool for 32-bit pointers; both sides are ours, so they are structs with
// named fields here (the tool's byte offsets are noted beside them).

#include <cstdint>

#include "kora/com_bstr.h"
#include "kora/com_connection_point.h"
#include "kora/com_types.h"

namespace zonr_tool {

using kora::com::BSTR;
using kora::com::E_NOTIMPL;
using kora::com::HRESULT;
using kora::com::IID;
using kora::com::IUnknown;

#define ZONR_RESERVED(n)            \
    virtual HRESULT Reserved##n() { \
        return E_NOTIMPL;           \
    }

// The server object's class.
inline constexpr kora::com::CLSID CLSID_MorvelServer = {
    0x73E70492, 0xEED3, 0x11D3, {0xA0, 0x96, 0x00, 0x80, 0x5F, 0x9B, 0x0C, 0x38}};
// The ProgID of the configuration agent (server position 6).
inline constexpr const char* kConfigAgentProgId = "Vantor.MorvelConfigAgent.1";
// The window class by which a running tool is recognised.
inline constexpr const char* kToolWindowClass = "Morvel Task Window";

// A tool IID: {xxxxxxxx-EED3-11D3-A096-00805F9B0C38}.
constexpr IID ToolIid(std::uint32_t first) {
    return IID{first, 0xEED3, 0x11D3, {0xA0, 0x96, 0x00, 0x80, 0x5F, 0x9B, 0x0C, 0x38}};
}

// The details of an object's last failed call: after a failure the caller asks
// the object for this interface and takes the source and description (the
// caller frees both BSTRs; either may be null). The tool's stand-in for the
// COM error object.
class IToolErrorInfo : public IUnknown {
  public:
    static constexpr IID kIID = {
        0x5E0B6A31, 0x7C2D, 0x4F19, {0x9A, 0x3E, 0x61, 0xC4, 0x0D, 0x27, 0x8B, 0x52}};
    virtual HRESULT TakeErrorInfo(BSTR* source, BSTR* description) = 0;
};

// Port record (32 bytes in the tool's layout), filled by agent position 13.
struct ZonrPortRecord {
    std::int32_t portKey = 0;    // 0: passed to agent position 11
    BSTR text1 = nullptr;        // 4
    BSTR text2 = nullptr;        // 8
    BSTR portName = nullptr;     // 12: "COM5"
    std::int32_t field16 = 0;    // 16
    BSTR text4 = nullptr;        // 20
    std::int32_t field24 = 0;    // 24
    std::int32_t portState = 0;  // 28: 2 marks an active port
};

// Phone record, filled by agent position 11 (fields the clients read).
struct ZonrPhoneRecord {
    BSTR phoneText1 = nullptr;   // 24
    std::uint8_t flag = 0;       // 28: not 0 makes the phone active
    BSTR phoneText2 = nullptr;   // 44
    BSTR phoneText3 = nullptr;   // 68
    std::int32_t phoneMode = 0;  // 112: 2, 3, 4, 6 make the phone active
    std::int32_t value = 0;      // 124: > 0 makes the phone active
};

// NV packet (133 bytes, request and answer).
inline constexpr std::uint16_t kNvPacketSize = 133;
inline constexpr std::uint8_t kNvReadCode = 38;
inline constexpr std::uint8_t kNvWriteCode = 39;

}  // namespace zonr_tool

namespace MorvelSerialPortLib {
class IMorvelPortList;
}  // namespace MorvelSerialPortLib

namespace MorvelServerLib {

using namespace zonr_tool;

class IMorvelServerEvents : public IUnknown {
  public:
    static constexpr IID kIID = ToolIid(0x73E70490);
    virtual HRESULT ServerEvent(std::int32_t code, std::int32_t port, std::int32_t extra) = 0;  // 3
    virtual HRESULT ServerNotice(std::int32_t value) = 0;                                       // 4
};

class IMorvelServer : public IUnknown {
  public:
    static constexpr IID kIID = ToolIid(0x73E7048D);
    virtual HRESULT Startup(std::int32_t value) = 0;  // 3: always 30000
    virtual HRESULT RegisterClient(BSTR clientName, BSTR machineName, std::int32_t processId,
                                   std::int32_t one,
                                   std::uint16_t* handle) = 0;   // 4
    virtual HRESULT UnregisterClient(std::uint16_t handle) = 0;  // 5
    virtual HRESULT CreateAgent(BSTR progId, std::int32_t minusOne, std::uint16_t* agentHandle,
                                IUnknown** agent) = 0;            // 6
    virtual HRESULT ReleaseAgent(std::uint16_t agentHandle) = 0;  // 7
    ZONR_RESERVED(8)
    ZONR_RESERVED(9)
    virtual HRESULT GetPortList(MorvelSerialPortLib::IMorvelPortList** list) = 0;  // 10
};

}  // namespace MorvelServerLib

namespace MorvelSerialPortLib {

using namespace zonr_tool;

class IMorvelPort;

class IMorvelPortNameResolver : public IUnknown {
  public:
    static constexpr IID kIID = ToolIid(0x73E70487);
    ZONR_RESERVED(3)
    ZONR_RESERVED(4)
    ZONR_RESERVED(5)
    ZONR_RESERVED(6)
    ZONR_RESERVED(7)
    ZONR_RESERVED(8)
    ZONR_RESERVED(9)
    virtual HRESULT GetPortNumber(BSTR portName, std::uint16_t* portNumber) = 0;  // 10
};

class IMorvelPortList : public IUnknown {
  public:
    static constexpr IID kIID = ToolIid(0x73E70483);
    ZONR_RESERVED(3)
    ZONR_RESERVED(4)
    ZONR_RESERVED(5)
    ZONR_RESERVED(6)
    ZONR_RESERVED(7)
    ZONR_RESERVED(8)
    ZONR_RESERVED(9)
    ZONR_RESERVED(10)
    ZONR_RESERVED(11)
    virtual HRESULT GetPortNameResolver(IMorvelPortNameResolver** resolver) = 0;  // 12
    ZONR_RESERVED(13)
    ZONR_RESERVED(14)
    ZONR_RESERVED(15)
    ZONR_RESERVED(16)
    ZONR_RESERVED(17)
    ZONR_RESERVED(18)
    ZONR_RESERVED(19)
    virtual HRESULT GetPort(std::int32_t portNumber, IMorvelPort** port) = 0;  // 20
};

class IMorvelPort : public IUnknown {
  public:
    static constexpr IID kIID = ToolIid(0x73E70489);
    ZONR_RESERVED(3)
    ZONR_RESERVED(4)
    virtual HRESULT GetSecurityObject(std::int32_t kind, std::int32_t zero, IUnknown** security) = 0;  // 5
    ZONR_RESERVED(6)
    ZONR_RESERVED(7)
    ZONR_RESERVED(8)
    virtual HRESULT GetPhoneStatus(std::int32_t* status) = 0;  // 9: 5 = ready
    virtual HRESULT GetControlObject(IUnknown** control) = 0;  // 10
    virtual HRESULT Lock(std::int32_t one) = 0;                // 11
    virtual HRESULT Unlock() = 0;                              // 12
    ZONR_RESERVED(13)
    ZONR_RESERVED(14)
    ZONR_RESERVED(15)
    virtual HRESULT GetPhoneMode(std::int32_t* mode) = 0;  // 16
    virtual HRESULT SetPhoneMode(std::int32_t mode) = 0;   // 17: 4 offline, 5 reset
};

class IMorvelDiagnostic : public IUnknown {
  public:
    static constexpr IID kIID = ToolIid(0x73E7047B);
    virtual HRESULT Subscribe(IUnknown* sink, std::uint32_t* cookie) = 0;      // 3
    virtual HRESULT Unsubscribe(std::int32_t zero, std::uint32_t cookie) = 0;  // 4
    virtual HRESULT Send(std::int32_t length, const std::uint8_t* request, std::int32_t one,
                         std::int32_t zero, std::int32_t zero2, std::int32_t zero3) = 0;  // 5
    virtual HRESULT SendSync(std::int32_t length, const std::uint8_t* request, std::int32_t one,
                             std::int32_t zero, std::int32_t timeoutMs, std::uint16_t* responseLength,
                             std::uint8_t* response) = 0;  // 6
};

class IMorvelConnectionEvents : public IUnknown {
  public:
    static constexpr IID kIID = ToolIid(0x73E7047C);
    virtual HRESULT ConnectionEvent(std::int32_t length, const std::uint8_t* bytes, std::int32_t first,
                                    std::int32_t second, std::int32_t third, std::int32_t fourth) = 0;  // 3
};

class IMorvelPortControl : public IUnknown {
  public:
    static constexpr IID kIID = {
        0xC0EA9F6C, 0x9954, 0x4FB6, {0x8D, 0xD9, 0x2B, 0x96, 0x39, 0x9C, 0x1E, 0xEC}};
    ZONR_RESERVED(3)
    ZONR_RESERVED(4)
    ZONR_RESERVED(5)
    ZONR_RESERVED(6)
    ZONR_RESERVED(7)
    ZONR_RESERVED(8)
    ZONR_RESERVED(9)
    ZONR_RESERVED(10)
    ZONR_RESERVED(11)
    ZONR_RESERVED(12)
    ZONR_RESERVED(13)
    ZONR_RESERVED(14)
    ZONR_RESERVED(15)
    ZONR_RESERVED(16)
    ZONR_RESERVED(17)
    ZONR_RESERVED(18)
    ZONR_RESERVED(19)
    ZONR_RESERVED(20)
    ZONR_RESERVED(21)
    ZONR_RESERVED(22)
    ZONR_RESERVED(23)
    ZONR_RESERVED(24)
    ZONR_RESERVED(25)
    ZONR_RESERVED(26)
    virtual HRESULT GetAutoPortReopen(std::int32_t* flag) = 0;  // 27
    virtual HRESULT SetAutoPortReopen(std::uint8_t flag) = 0;   // 28
    virtual HRESULT SuspendPort() = 0;                          // 29
};

class IMorvelServerEventQuery : public IUnknown {
  public:
    static constexpr IID kIID = {
        0x703B05B1, 0xD2D4, 0x438D, {0xA6, 0xD3, 0x1C, 0x35, 0xC4, 0x50, 0x3A, 0xD0}};
    ZONR_RESERVED(3)
    ZONR_RESERVED(4)
    ZONR_RESERVED(5)
    ZONR_RESERVED(6)
    ZONR_RESERVED(7)
    ZONR_RESERVED(8)
    ZONR_RESERVED(9)
    virtual HRESULT GetLastServerEvent(std::int32_t* event) = 0;  // 10
};

class IMorvelSecurityCode : public IUnknown {
  public:
    static constexpr IID kIID = ToolIid(0x73E704A3);
    ZONR_RESERVED(3)
    virtual HRESULT SendSecurityCode(std::int32_t zero, BSTR code, std::int32_t zero2) = 0;  // 4
};

}  // namespace MorvelSerialPortLib

namespace MorvelConfigAgentLib {

using namespace zonr_tool;

class IMorvelConfigAgent : public IUnknown {
  public:
    static constexpr IID kIID = ToolIid(0x73E704F9);
    ZONR_RESERVED(3)
    ZONR_RESERVED(4)
    ZONR_RESERVED(5)
    ZONR_RESERVED(6)
    ZONR_RESERVED(7)
    ZONR_RESERVED(8)
    ZONR_RESERVED(9)
    ZONR_RESERVED(10)
    virtual HRESULT GetPhoneRecord(std::int32_t portKey, ZonrPhoneRecord* record) = 0;  // 11
    ZONR_RESERVED(12)
    virtual HRESULT GetPortRecord(std::uint16_t portNumber, ZonrPortRecord* record) = 0;  // 13
    ZONR_RESERVED(14)
    ZONR_RESERVED(15)
    ZONR_RESERVED(16)
    ZONR_RESERVED(17)
    ZONR_RESERVED(18)
    ZONR_RESERVED(19)
    ZONR_RESERVED(20)
    ZONR_RESERVED(21)
    ZONR_RESERVED(22)
    ZONR_RESERVED(23)
    ZONR_RESERVED(24)
    ZONR_RESERVED(25)
    ZONR_RESERVED(26)
    ZONR_RESERVED(27)
    // The array is allocated with CoTaskMemAlloc; the caller frees it.
    virtual HRESULT GetPortNumbers(std::int16_t* count, std::uint16_t** ports) = 0;  // 28
};

}  // namespace MorvelConfigAgentLib

namespace MorvelDownloadAgentLib {

using namespace zonr_tool;

// Reached only through QueryInterface for IConnectionPointContainer.
class IMorvelDownloadAgent : public IUnknown {
  public:
    static constexpr IID kIID = ToolIid(0x73E704FC);
};

class IMorvelDownloadEvents : public IUnknown {
  public:
    static constexpr IID kIID = ToolIid(0x73E704FE);
    virtual HRESULT DownloadEvent(std::int32_t status, std::int16_t error, std::int16_t percent,
                                  std::int16_t block, std::int32_t address, const char16_t* data) = 0;  // 3
    virtual HRESULT NvBackupEvent(std::int32_t status, std::int16_t error, std::int16_t percent,
                                  std::int16_t nvItem, const char16_t* data) = 0;  // 4
    virtual HRESULT DoAutoRestore() = 0;                                           // 5
    virtual HRESULT ReportLoaderStatus(const char16_t* loaderName, std::int32_t customLoader,
                                       std::int32_t localFile) = 0;  // 6
};

class IMorvelDownloadEvents2 : public IUnknown {
  public:
    static constexpr IID kIID = {
        0xE9C94715, 0xCA11, 0x4CAA, {0x86, 0xF0, 0x6B, 0xCD, 0x05, 0x42, 0xE5, 0x35}};
    virtual HRESULT BootDownloadStart(const char16_t* flashName, std::int32_t loaderSize) = 0;  // 3
    virtual HRESULT BootDownloadStatus(std::int32_t status, std::int32_t detail) = 0;           // 4
    virtual HRESULT BootReportLoaderStatus(const char16_t* loaderName, std::int32_t customLoader,
                                           std::int32_t localFileName) = 0;  // 5
    virtual HRESULT BootDownloadProgress(std::int32_t bytesWritten) = 0;     // 6
    virtual HRESULT BootDownloadComplete() = 0;                              // 7
};

class IMorvelDownloadEvents3 : public IUnknown {
  public:
    static constexpr IID kIID = {
        0x73541FF6, 0xBCB0, 0x4248, {0xA8, 0xC2, 0x38, 0xD9, 0x17, 0xCA, 0x09, 0xD7}};
    virtual HRESULT MIReportLoaderStatus(const char16_t* loaderName, std::int32_t customLoader,
                                         std::int32_t localFileName) = 0;                    // 3
    virtual HRESULT MIReportFlashStatus(const char16_t* flashName) = 0;                      // 4
    virtual HRESULT MIStartDownload(std::int32_t imageSize, std::int32_t imageType) = 0;     // 5
    virtual HRESULT MIDownloadProgress(std::int32_t bytesWritten) = 0;                       // 6
    virtual HRESULT MIDownloadComplete() = 0;                                                // 7
    virtual HRESULT MIDownloadStatus(std::int32_t statusCode, std::int32_t detailCode) = 0;  // 8
};

}  // namespace MorvelDownloadAgentLib

#undef ZONR_RESERVED
