#pragma once
// The unified calibration-path answer (mode 122, command 7) and how it fills
// FTM_UNIFIED_TX_RX_CAL_PATH_INFO.
//
// Payload (the immediate and delayed responses joined, each without its
// 12-byte head): u16 (not used), u32 total length L (at least 19), then the
// e = L - 18 data bytes from payload offset 6. A first data byte of 0 means
// plain data, which the payload must hold whole (6 + e bytes): header word at
// bytes 0-3, version at 16-19, elements from 20 to e. Any other first byte
// starts a zlib stream (the rest of the payload) that must inflate to exactly
// e bytes: header word at 12-15, version at 16-19, elements from 20.
//
// Elements (version 0 only): u32 type, u64 size (its low 32 bits count),
// data. Types: 2 new band (u16), 3 band property (u8), 16 two u32 band
// values, 4 new path (u16), 5 RFM path property (10 bytes), 6 path byte and
// u32 value (5 bytes), 7 two path bytes stored in reverse (2), 8 further path
// byte (u8), 9 and 10 associated receive and transmit paths (u8 k, k u16),
// 17 NDR state (the first after a 2, 3 or 4 led by one byte: u16, u8, u32,
// u32, u8 k, k bytes of which 4 are kept), 14 new IDC type (u8), 15 IDC
// records (u16 m, m records of u16, u16, u32, u8 k, k u32), 11 a container
// whose data are further elements; 12, 13 and others are skipped. A value in
// fewer bytes than its field fills its low bytes.
//
// Every count and field is bounded: at most 62 bands, 1,000 paths a band, 8
// associated paths, 32 NDR states a path, 4 IDC types a band, 1,000 records
// an IDC type and 5 values a record; a value larger than its field, an
// element that runs past the data, or an element's contents that run past
// its declared size end the parse with a line at LOG_ERR. What was parsed
// before stays, and the query still succeeds.

#include <cstddef>
#include <cstdint>

#include "FTM_RF_Test_Types.h"

class DataLogFileHandler;

// Zeroes `record` and fills it from a joined payload; false (logged) for a
// payload that gives no record, true otherwise, also when the element parse
// stopped early.
bool XRal_DecodeCalPathAnswer(const std::uint8_t* payload, std::size_t length,
                              FTM_UNIFIED_TX_RX_CAL_PATH_INFO& record, DataLogFileHandler* log);
// The version-0 element parse alone: false when it stopped early.
bool XRal_ParseCalPathElements(const std::uint8_t* elements, std::size_t length,
                               FTM_UNIFIED_TX_RX_CAL_PATH_INFO& record, DataLogFileHandler* log);
