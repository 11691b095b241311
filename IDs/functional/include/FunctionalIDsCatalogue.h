#pragma once
// The tables of the functional identifiers as data, for code that walks them
// (checks, listings) rather than naming one constant: each table is a list of
// groups in declaration order, and each group holds either parameter records or
// the plain texts that sit among them.
//
// Every object here is constant-initialised (spans over arrays of addresses), so
// it may be walked at any time; the records it points to are built at load
// (FunctionalIDs.h), so read their fields only once load is over.

#include <span>

#include "IDRecords.h"

namespace FunctionalIDs::Catalogue {

struct Group {
    const char* title;
    std::span<const ParameterIDRecord* const> records;
    std::span<const char* const> texts;  // plain text constants; empty in a group of records
};

struct Table {
    const char* title;
    std::span<const Group> groups;
};

// One table per header, in declaration order.
extern const Table TestBandChannelPower;            // TestBandChannelPowerIDs.h
extern const Table AngleCommandSupplyUpload;        // AngleCommandSupplyUploadIDs.h
extern const Table AnalyserLinkTemperatureVoltage;  // AnalyserLinkTemperatureVoltageIDs.h
extern const Table FadingRxNvCalLoss;               // FadingRxNvCalLossIDs.h
extern const Table ResultStatusVersion;             // ResultStatusVersionIDs.h
extern const Table CurrentKeyPressDownload;         // CurrentKeyPressDownloadIDs.h
extern const Table StationAndTestRunKeys;           // StationKeys.h (texts only)
extern const Table PhoneControl;                    // PhoneControlIDs.h
extern const Table CharacterizationLoadTuner;       // CharacterizationLoadTunerIDs.h
extern const Table RFPathConverterSegment;          // RFPathConverterSegmentIDs.h

// The ten tables above, in that order.
std::span<const Table* const> Tables();

// The test-case records (TestCaseIDs.h), in declaration order.
std::span<const TestIDRecord* const> TestCaseList();

}  // namespace FunctionalIDs::Catalogue
