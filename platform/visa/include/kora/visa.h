#pragma once
// The part of the IVI VISA C interface that the equipment-communication layer
// calls, with the type widths of a VISA library for 64-bit Linux (32-bit
// sessions, counts and status codes; 64-bit attribute values) and the standard
// numeric values of the attributes, status codes and interface types. The
// equipment layer binds these calls by name at run time, so any VISA library
// with this interface can stand behind it: our stand-in libkora_visa.so or a
// vendor's libvisa.so. (The functions are declared with default visibility so
// that the stand-in, which defines them, exports them.)

#include <cstddef>
#include <cstdint>

#include "kora_export.h"

extern "C" {

typedef std::uint32_t ViUInt32;
typedef std::int32_t ViInt32;
typedef std::uint16_t ViUInt16;
typedef std::int16_t ViInt16;
typedef std::uint8_t ViUInt8;
typedef char ViChar;
typedef ViUInt16 ViBoolean;
typedef ViInt32 ViStatus;
typedef ViUInt32 ViObject;
typedef ViObject ViSession;
typedef ViSession* ViPSession;
typedef ViUInt32 ViAttr;
typedef std::uint64_t ViAttrState;
typedef ViUInt32 ViAccessMode;
typedef unsigned char* ViBuf;
typedef const unsigned char* ViConstBuf;
typedef ViUInt32* ViPUInt32;
typedef const ViChar* ViConstRsrc;

KORA_EXPORT ViStatus viOpenDefaultRM(ViPSession defaultRM);
KORA_EXPORT ViStatus viOpen(ViSession session, ViConstRsrc resourceName, ViAccessMode accessMode, ViUInt32 openTimeout,
                ViPSession instrument);
KORA_EXPORT ViStatus viClose(ViObject object);
KORA_EXPORT ViStatus viRead(ViSession instrument, ViBuf buffer, ViUInt32 count, ViPUInt32 returnCount);
KORA_EXPORT ViStatus viWrite(ViSession instrument, ViConstBuf buffer, ViUInt32 count, ViPUInt32 returnCount);
KORA_EXPORT ViStatus viClear(ViSession instrument);
KORA_EXPORT ViStatus viSetAttribute(ViObject object, ViAttr attribute, ViAttrState value);
KORA_EXPORT ViStatus viGetAttribute(ViObject object, ViAttr attribute, void* value);

}  // extern "C"

inline constexpr ViSession VI_NULL = 0;
inline constexpr ViBoolean VI_TRUE = 1;
inline constexpr ViBoolean VI_FALSE = 0;
inline constexpr ViAccessMode VI_NO_LOCK = 0;
inline constexpr ViUInt32 VI_TMO_IMMEDIATE = 0;
inline constexpr ViUInt32 VI_TMO_INFINITE = 0xFFFFFFFFu;
// The size of a text attribute's buffer (a resource class or name).
inline constexpr std::size_t VI_FIND_BUFLEN = 256;

// Attributes.
inline constexpr ViAttr VI_ATTR_RSRC_CLASS = 0xBFFF0001u;  // ViChar[VI_FIND_BUFLEN]
inline constexpr ViAttr VI_ATTR_RSRC_NAME = 0xBFFF0002u;   // ViChar[VI_FIND_BUFLEN]
inline constexpr ViAttr VI_ATTR_SEND_END_EN = 0x3FFF0016u;  // ViBoolean
inline constexpr ViAttr VI_ATTR_TERMCHAR = 0x3FFF0018u;     // ViUInt8
inline constexpr ViAttr VI_ATTR_TMO_VALUE = 0x3FFF001Au;    // ViUInt32, milliseconds
inline constexpr ViAttr VI_ATTR_TERMCHAR_EN = 0x3FFF0038u;  // ViBoolean
inline constexpr ViAttr VI_ATTR_INTF_TYPE = 0x3FFF0171u;    // ViUInt16
inline constexpr ViAttr VI_ATTR_INTF_NUM = 0x3FFF0176u;     // ViUInt16

// Completion codes.
inline constexpr ViStatus VI_SUCCESS = 0;
inline constexpr ViStatus VI_SUCCESS_TERM_CHAR = 0x3FFF0005;
inline constexpr ViStatus VI_SUCCESS_MAX_CNT = 0x3FFF0006;
inline constexpr ViStatus VI_WARN_NULL_OBJECT = 0x3FFF0082;

// Error codes (negative).
inline constexpr ViStatus VI_ERROR_SYSTEM_ERROR = static_cast<ViStatus>(0xBFFF0000u);
inline constexpr ViStatus VI_ERROR_INV_OBJECT = static_cast<ViStatus>(0xBFFF000Eu);
inline constexpr ViStatus VI_ERROR_RSRC_NFOUND = static_cast<ViStatus>(0xBFFF0011u);
inline constexpr ViStatus VI_ERROR_INV_RSRC_NAME = static_cast<ViStatus>(0xBFFF0012u);
inline constexpr ViStatus VI_ERROR_TMO = static_cast<ViStatus>(0xBFFF0015u);
inline constexpr ViStatus VI_ERROR_NSUP_ATTR = static_cast<ViStatus>(0xBFFF001Du);
inline constexpr ViStatus VI_ERROR_NSUP_ATTR_STATE = static_cast<ViStatus>(0xBFFF001Eu);
inline constexpr ViStatus VI_ERROR_IO = static_cast<ViStatus>(0xBFFF003Eu);
inline constexpr ViStatus VI_ERROR_USER_BUF = static_cast<ViStatus>(0xBFFF0071u);
inline constexpr ViStatus VI_ERROR_LIBRARY_NFOUND = static_cast<ViStatus>(0xBFFF009Eu);
inline constexpr ViStatus VI_ERROR_CONN_LOST = static_cast<ViStatus>(0xBFFF00A6u);

// Interface types (VI_ATTR_INTF_TYPE).
inline constexpr ViUInt16 VI_INTF_GPIB = 1;
inline constexpr ViUInt16 VI_INTF_VXI = 2;
inline constexpr ViUInt16 VI_INTF_GPIB_VXI = 3;
inline constexpr ViUInt16 VI_INTF_ASRL = 4;
inline constexpr ViUInt16 VI_INTF_PXI = 5;
inline constexpr ViUInt16 VI_INTF_TCPIP = 6;
inline constexpr ViUInt16 VI_INTF_USB = 7;
