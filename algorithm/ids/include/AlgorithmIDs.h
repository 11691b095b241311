#pragma once
// The algorithm library's value formatters, test-case identifiers and
// descriptors of its set-up, measurement-option, transmit-power, carrier and
// RF-device, calibration-verification, receive and SNR, and limit parameters.
// Include this header for all of them, or the one header of the group you need.
//
//   AlgorithmFormatters.h              the value formatters
//   AlgorithmTestCaseIDs.h             test cases (AlgorithmIDs::TestCases, 75)
//   AlgorithmIDs_Setup.h               set-up, call and configuration (62)
//   AlgorithmIDs_MeasurementOptions.h  measurement options, ports, SLIV (32)
//   AlgorithmIDs_TxPower.h             transmit power results (16)
//   AlgorithmIDs_CarrierDevice.h       test set-up, carriers, RF devices, beams (97)
//   AlgorithmIDs_CalVerifyRx.h         calibration verification, receive, SNR (54)
//   AlgorithmIDs_Limits.h              modulation, delta, VSWR, scheduling limits (53)
//   AlgorithmIDsCatalogue.h            the same tables as data, for walking them
// The NR5G descriptors are in nr5g/ (NR5G_IDs.h, namespace AlgorithmIDs::NR5G).
//
// Use. The reports name each record by its constant and read its displayName
// (a test case's displayName and testNumber) and, for a few records, its unit;
// nothing reads the key, level, flag, formatter or radix of a descriptor, and
// nothing looks a record up by key or display name. Each header says which of
// its records the reports read.
//
// Names in code: AlgorithmIDs_naming.md beside this header. In short, a
// constant is named after its key (a test case after its name), each run of
// characters other than ASCII letters, digits and '_' becoming one '_'; a later
// constant whose name is taken gets _2 (then _3) in declaration order across
// the descriptor headers (the test cases count apart); an array is named after
// the key of its element 0.
//
// Four names are also NR5G descriptors of their own, with the same keys but
// other display names: NR5G_LTEBand ("NR Band" here, "LTE Band" in
// AlgorithmIDs::NR5G), NR5G_PtA_ARFCN ("PtA ARFCN" here, "Old Point A ARFCN"
// there), NR5G_TxError ("Tx Error" here, "TxError" there) and NR5G_EnableEVM.
// The report headers and the uplink-power report read the records here: name
// them AlgorithmIDs::NR5G_PtA_ARFCN and AlgorithmIDs::NR5G_TxError, never
// unqualified from code inside AlgorithmIDs::NR5G.
//
// Lifetime. The library that compiles these units holds its own hidden copy:
// nothing here is exported. The records hold std::string and are built while
// the library loads, from literals only, in declaration order within each unit
// (an array element by element), and destroyed in reverse order at unload.
// Read a record once loading is over (from any thread; they never change); a
// load-time initialiser of another unit must not copy one, since the order of
// initialisation between units is not defined. The formatters and the
// catalogue may be used at any time.

#include "AlgorithmFormatters.h"
#include "AlgorithmIDs_CalVerifyRx.h"
#include "AlgorithmIDs_CarrierDevice.h"
#include "AlgorithmIDs_Limits.h"
#include "AlgorithmIDs_MeasurementOptions.h"
#include "AlgorithmIDs_Setup.h"
#include "AlgorithmIDs_TxPower.h"
#include "AlgorithmTestCaseIDs.h"
