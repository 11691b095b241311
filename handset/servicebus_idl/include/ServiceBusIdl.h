#pragma once
// The service bus's records and enumerations (namespace Rvo), generated from
// ServiceBus.thrift at build time. Include this header rather than the
// generated ServiceBus_types.h; include the generated service headers
// (WenkService.h, DeviceManager.h, DiagService.h, DeviceConfigService.h,
// ClientCallback.h) for the clients and the callback processor, and
// ServiceBusProtocol.h for the protocol that every client and server uses.
//
// Thrift release and generator. Debian's Thrift 0.17 compiler and library:
//     thrift -strict --gen cpp:no_skeleton,no_ostream_operators
// Nothing generated is checked in or edited. Enumerations are the generator's
// wrapper structs (ErrorCode::DEVICE_NO_ERROR, a member of type
// ErrorCode::type); each has its value-to-name table _<Name>_VALUES_TO_NAMES,
// built at load in the order of the definition. Every library that compiles
// these objects holds its own hidden copy of the tables.
//
// Text forms. With no_ostream_operators the generator declares the stream
// operator of every record and enumeration and to_string of every
// enumeration, and AppException::what() builds its text with them, but
// defines none; ServiceBusTextForms.cpp defines them. They print a record as
//     Name(field=value, field=value, ...)
// with an unset optional field as <null>, enumerations by their number (not
// their member name: a peer may send numbers no member has), i8 fields such as
// DiagPacket::vstrAtid as numbers rather than characters, bools as 1 or 0,
// strings and binaries as their bytes, lists as [a, b], sets as {a, b}, maps
// as {k: v, k: v} and embedded records by their own text form. Records carry
// no printTo member in this generator mode; the stream operator is the text
// form. For example:
//     LockStatus(lockState=1, clientId=<null>, reason=<null>)
//     TException - service has thrown: AppException(errorCode=13, errorString=x)
//
// Enumeration values. A field of an enumeration type holds whatever i32
// arrives and is written back unchanged. The generated enum types have no
// fixed underlying type, so such a value is outside the type's range: the
// build never uses -fstrict-enums, and the sanitizer build turns UBSan's enum
// check off for this code and its users (see CMakeLists.txt).
//
// Replies. A generated recv_ that gets a reply of another message type or
// name skips it and then reads a result from whatever follows on the
// connection. The call never returns a result taken from the skipped reply: it
// fails when the data ends, or, on a socket, when the receive time-out set on
// it (TSocket::setRecvTimeout) expires. Callers set that time-out.
//
// Macros. The enumerations have members named LOG_DEBUG, LOG_INFO,
// LOG_WARNING, LOG_ERROR, LOG_PID ... Never include <syslog.h>, or any header
// that defines LOG_* macros, in a unit that includes this one.

#if defined(LOG_DEBUG) || defined(LOG_INFO) || defined(LOG_WARNING) || defined(LOG_ERROR) || defined(LOG_PID)
#error "A LOG_* macro (from <syslog.h>?) is defined: it breaks the service bus's enumerations."
#endif

#include "ServiceBus_types.h"
