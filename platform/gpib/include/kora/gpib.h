#pragma once
// The GPIB (IEEE 488) calls that the equipment-communication layer binds by
// name at run time, with the argument lists of the usual IEEE 488.2 calls and the
// widths of a GPIB library for Linux (int status words and descriptors, long
// counts), and the standard values of the status bits, error codes, ibask
// options and time-out codes.
//
// Besides the calls, the library exports its status words of the last call as
// the data symbols user_ibsta, user_iberr and user_ibcntl, which the equipment
// layer reads after every call; Linux GPIB libraries do not have them, our
// stand-in libkora_gpib.so does.

#include "kora_export.h"

extern "C" {

KORA_EXPORT int ibask(int ud, int option, int* value);
KORA_EXPORT int ibclr(int ud);
KORA_EXPORT int ibdev(int board, int pad, int sad, int tmo, int eot, int eos);
KORA_EXPORT int ibln(int ud, int pad, int sad, short* listen);
KORA_EXPORT int ibonl(int ud, int value);
KORA_EXPORT int ibrd(int ud, void* buffer, long count);
KORA_EXPORT int ibrsp(int ud, char* statusByte);
KORA_EXPORT int ibtmo(int ud, int code);
KORA_EXPORT int ibwrt(int ud, const void* buffer, long count);

// The status words of the last call.
KORA_EXPORT extern int user_ibsta;
KORA_EXPORT extern int user_iberr;
KORA_EXPORT extern long user_ibcntl;

}  // extern "C"

namespace kora::gpib {

// Status bits (ibsta).
inline constexpr int ERR = 0x8000;
inline constexpr int TIMO = 0x4000;
inline constexpr int END = 0x2000;
inline constexpr int CMPL = 0x0100;

// Error codes (iberr).
inline constexpr int EDVR = 0;  // system error, or an invalid descriptor
inline constexpr int ENOL = 2;  // no listeners
inline constexpr int EARG = 4;  // invalid argument
inline constexpr int EABO = 6;  // I/O aborted (time-out)
inline constexpr int ENEB = 7;  // no such board
inline constexpr int ECAP = 11;  // no capability

// ibask options.
inline constexpr int IbaPAD = 0x0001;
inline constexpr int IbaSAD = 0x0002;
inline constexpr int IbaTMO = 0x0003;
inline constexpr int IbaEOT = 0x0004;

// Time-out codes: TNONE (no limit) and T10us (1) to T1000s (17).
inline constexpr int TNONE = 0;
inline constexpr int T10us = 1;
inline constexpr int T1s = 11;
inline constexpr int T3s = 12;
inline constexpr int T10s = 13;
inline constexpr int T30s = 14;
inline constexpr int T100s = 15;
inline constexpr int T300s = 16;
inline constexpr int T1000s = 17;

}  // namespace kora::gpib
