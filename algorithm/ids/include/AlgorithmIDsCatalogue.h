#pragma once
// The algorithm library's descriptor and test-case tables as data, for code
// that walks them (checks, listings) rather than naming one constant: one table
// per header, each a list of groups in declaration order, each group a list of
// entries. An entry is one constant, a single record or an array of records.
//
// Every object here is constant-initialised (spans over the constants'
// addresses), so it may be walked at any time; the records themselves are built
// at load (AlgorithmIDs.h), so read their fields only once loading is over.

#include <span>

#include "IDRecords.h"

namespace AlgorithmIDs::Catalogue {

struct Entry {
    const char* name;                            // the constant's name in code
    std::span<const ParameterIDRecord> records;  // one record, or the array's elements
    bool array;
};

struct Group {
    const char* title;
    std::span<const Entry> entries;
};

struct Table {
    const char* title;
    std::span<const Group> groups;
};

extern const Table Setup;               // AlgorithmIDs_Setup.h
extern const Table MeasurementOptions;  // AlgorithmIDs_MeasurementOptions.h
extern const Table TxPower;             // AlgorithmIDs_TxPower.h
extern const Table CarrierDevice;       // AlgorithmIDs_CarrierDevice.h
extern const Table CalVerifyRx;         // AlgorithmIDs_CalVerifyRx.h
extern const Table Limits;              // AlgorithmIDs_Limits.h

// The six tables above, in that order (the order in which the library builds
// them).
std::span<const Table* const> Tables();

// The test-case records (AlgorithmTestCaseIDs.h), in declaration order.
std::span<const TestIDRecord* const> TestCaseList();

}  // namespace AlgorithmIDs::Catalogue
