#pragma once
// The NR5G descriptor tables as data, for code that walks them (checks,
// listings) rather than naming one constant: one table per header, each a list
// of groups in declaration order, each group a list of entries. An entry is one
// constant, a single record or an array of records.
//
// Every object here is constant-initialised (spans over the constants'
// addresses), so it may be walked at any time; the records themselves are built
// at load (NR5G_IDs.h), so read their fields only once loading is over.

#include <span>

#include "IDRecords.h"

namespace AlgorithmIDs::NR5G::Catalogue {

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

extern const Table TxModulation;   // NR5G_TxModulationIDs.h
extern const Table TxSelfTest;     // NR5G_TxSelfTestIDs.h
extern const Table SpectrumPower;  // NR5G_SpectrumPowerIDs.h
extern const Table Receiver;       // NR5G_ReceiverIDs.h

}  // namespace AlgorithmIDs::NR5G::Catalogue
