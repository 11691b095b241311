#pragma once
// The NR5G descriptor tables as data, for code that walks them (checks,
// listings) rather than naming one constant: one table per header, each a list
// of groups in declaration order, each group a list of entries. An entry is one
// constant, a single record or an array of records.
//
// Every object here is constant-initialised (spans over the constants'
// addresses), so it may be walked at any time; the records themselves are built
// at load (NR5G_IDs.h), so read their fields only once loading is over.

#include "AlgorithmIDsCatalogue.h"

namespace AlgorithmIDs::NR5G::Catalogue {

// The same shapes as the catalogue of the other descriptor tables.
using AlgorithmIDs::Catalogue::Entry;
using AlgorithmIDs::Catalogue::Group;
using AlgorithmIDs::Catalogue::Table;

extern const Table TxModulation;   // NR5G_TxModulationIDs.h
extern const Table TxSelfTest;     // NR5G_TxSelfTestIDs.h
extern const Table SpectrumPower;  // NR5G_SpectrumPowerIDs.h
extern const Table Receiver;       // NR5G_ReceiverIDs.h

}  // namespace AlgorithmIDs::NR5G::Catalogue
