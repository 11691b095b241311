#pragma once
// The algorithm library's NR5G descriptors: the parameter, limit and result
// records of its transmitter, receiver and self-test quantities. Include this
// header for all of them, or the one header of the group you need.
//
//   NR5G_TxModulationIDs.h   modulation quality: EVM, frequency error, IQ,
//                            in-band emission, spectral flatness
//   NR5G_TxSelfTestIDs.h     handset self-test values, deltas, measurement control
//   NR5G_SpectrumPowerIDs.h  ACLR, self-test error bitmask and code, VSWR, OBW,
//                            power, relative power, handover old cell, SEM, BLER
//   NR5G_ReceiverIDs.h       search, throughput, receive chains, interferers,
//                            on/off power, anchor cell, test and station settings
//   NR5G_IDsCatalogue.h      the same tables as data, for walking them
//
// The session keys of the shared records are in SessionKeys.h.
//
// Use. The reports name each record by its constant and read its displayName
// and, for most rows, its unit; nothing reads the key, level, flag, formatter or
// radix, and nothing looks a record up by key or display name. Where a quantity
// can lack its value, a second record names the row written as "-" (its display
// name in underscores, or with blanks and underscores exchanged): the header of
// each group says which the reports read.
//
// Names in code follow the one rule of the algorithm library's identifiers
// (algorithm/ids/include/AlgorithmIDs_naming.md): a constant is named after its
// key, each run of characters other than ASCII letters, digits and '_' becoming
// one '_' ("NR5G_Handover_Old_SCS " is NR5G_Handover_Old_SCS_); an array after
// the key of its element 0 (NR5G_CC0_throughput[8], NR5G_search_item[10]); a
// later constant whose name is already taken in this namespace gets _2 (a third
// _3), in declaration order across the four headers. So a second record of a
// key is the _2 constant (NR5G_TxACLR_2 is "Tx_ACLR"), and where a key with a
// blank meets one with an underscore the earlier row keeps the plain name:
//   MaxR1minusMinR2_SelfTest     "MaxR1minusMinR2 SelfTest"  (the "-" row)
//   MaxR1minusMinR2_SelfTest_2   "MaxR1minusMinR2_SelfTest"  (the valued row)
//   NR5G_TxACLR_SelfTest         "NR5G TxACLR SelfTest"      ("Tx ACLR SelfTest")
//   NR5G_TxACLR_SelfTest_2       "NR5G_TxACLR_SelfTest"      ("_Tx_ACLR_SelfTest_")
// The namespace AlgorithmIDs::NR5G keeps these apart from the other descriptor
// tables of the library, which share three keys with them (NR5G_PtA_ARFCN,
// NR5G_TxError, NR5G_LTEBand).
//
// Lifetime. The library that compiles these units holds its own hidden copy:
// nothing here is exported. The records hold std::string and are built while
// the library loads, from literals only, in declaration order within each unit
// (an array element by element), and destroyed in reverse order at unload.
// Read a record once loading is over (from any thread; they never change); a
// load-time initialiser of another unit must not copy one, since the order of
// initialisation between units is not defined.

#include "NR5G_ReceiverIDs.h"
#include "NR5G_SpectrumPowerIDs.h"
#include "NR5G_TxModulationIDs.h"
#include "NR5G_TxSelfTestIDs.h"
