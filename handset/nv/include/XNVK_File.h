#pragma once
// The XML NV backup file (XNVK): a handset's NV state as a tree of `Storage`
// elements (attribute Name) and `Stream` elements (attributes Length, Name,
// Value, in that order), written from and read into an NV store
// (NV_Storage.h). Only this XML form is read and written.
//
// The tree (Name values in quotes):
//   Storage <the file path as given to the writer>
//     Storage <the storage name, "00000000" when shorter than 8 characters>
//       Storage "default"
//         Storage "NV_NUMBERED_ITEMS": Streams "NV_ITEM_ARRAY",
//           "NV_ITEM_ARRAY_SIM_1", "NV_ITEM_ARRAY_SIM_2" (arrays 0, 1, 2)
//         Storage "Provisioning_Item_Files", "NV_Items", "EFS_Backup": EFS
//           sections, each with Storage "EFS_Dir" and Storage "EFS_Data"
//         Stream "Mobile_Property_Info", Stream "Feature_Mask"
//     Stream "File_Version": Length "6", Value "02 00 00 00 00 00 "
// `Value` is hex text, each byte as two upper-case digits and a blank (the
// last byte too); `Length` its byte count in decimal.
//
// Arrays: one 136-byte record per item of numbers 0 to 8000 whose array index
// is 0, 1 or 2, in key order: u16 136, u16 1, u16 number (low 16 bits), u16 0,
// the data zero-padded or cut to 128 bytes. Items of another array index, and
// negative numbers, go into no array.
//
// Sections: items numbered below 0 or from 8000, chosen by their flags
// ("EFS_Backup" neither, "NV_Items" the NV-item-file flag alone,
// "Provisioning_Item_Files" the provisioning flag alone; both flags: none).
// Entry i is named by i in eight upper-case hex digits in "EFS_Dir" (its path
// record) and in "EFS_Data" (its data). A path record is the path, one byte a
// character, after the header 01 00 01 01 00 00 00 00 in "EFS_Backup" and
// "NV_Items" (none in "Provisioning_Item_Files"). The path is the item's
// name for a negative number, else "/nv/item_files/rfnv/%08d" of the number.
//
// The writer's layout of the text is the XML writer's (XmlHelpers.h): the
// declaration <?xml version="1.0" encoding="Windows-1252" standalone="yes"?>,
// one tab per level, CRLF line ends.
//
// Reading: the file's level-3 elements (below the root, the storage-name
// element and "default"; level-1 elements tagged `Stream` are skipped) are
// recognised by their Name alone. Data, array and property values are read
// tolerantly (characters that do not form bytes are skipped); path records
// strictly, and a bad one stops the read by throwing its text (a
// `const char*`): kNvMissingRawData for an empty record, kNvNonHexRawData for
// a byte that is not two hex digits. What was added before stays in the
// store. A directory entry without a data entry at its position is skipped.
// A missing or malformed file adds nothing.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "NV_Storage.h"
#include "XmlHelpers.h"

namespace NV_STORAGE {

inline constexpr char kNvMissingRawData[] = "Expected raw byte data are missing.";
inline constexpr char kNvNonHexRawData[] =
    "The raw data includes NON hex characters. The raw data must be 00 - FF (case insensitive).";

inline constexpr std::size_t kNvArrayRecordSize = 136;
inline constexpr std::size_t kNvArrayDataSize = 128;
// The highest number an array holds, and the lowest the sections take.
inline constexpr std::int32_t kNvLastArrayNumber = 8000;
inline constexpr std::int32_t kNvFirstFileNumber = 8000;
// A decoded path has at most this many characters.
inline constexpr std::size_t kNvMaxPathLength = 301;

// Section kinds of the reader.
enum NvSectionKind : int { kEfsBackup = 1, kNvItems = 2, kProvisioningItemFiles = 3 };

class CXNVK_Writer {
  public:
    virtual ~CXNVK_Writer() = default;
    // False when no XML document can be created or the file could not be
    // written; true once it is written.
    virtual bool Write(CNVStorage& store, const std::string& filePath);
};

class CXNVK_Reader {
  public:
    virtual ~CXNVK_Reader() = default;
    // True; adds the file's items and property blocks to the store.
    virtual bool Read(CNVStorage& store, const std::string& filePath);
    // The child elements of the document's root, except those tagged Stream.
    virtual std::vector<XmlElementRecord> GetStorageChildren(const std::string& filePath);
    // The parts of Read; false outside a Read (no store to fill).
    virtual bool ReadNumberedItems(const XmlElementRecord& element);
    virtual bool ReadEfsSection(const XmlElementRecord& element, int kind);
    virtual bool ReadProperty(const XmlAttributeList& attributes, std::int32_t kind);
    // The path of a path record; `number` -1, or the RFNV number of the path.
    virtual std::string DecodeEfsPath(const std::string& hexText, std::int32_t& number);

  private:
    CNVStorage* m_Store = nullptr;
};

// Bytes as hex text ("0A FF " for 0A FF).
std::string NvHexTextFromBytes(const std::uint8_t* bytes, std::size_t count);
// Hex text to bytes, tolerant: blanks, "x", a "0" before "x", characters that
// are no hex digits and a digit whose successor is none are skipped.
NVItem_V2::CBinaryData NvBytesFromHexText(const std::string& text);
// One byte at `position`, strict; advances by 3 (a one-character text gives
// that digit's value and stays). Throws kNvMissingRawData or kNvNonHexRawData.
std::uint8_t NvHexByteAt(const std::string& text, std::size_t& position);
// `count` strictly read bytes as text, stopping at a zero byte and once the
// text has more than 300 characters.
std::string NvTextFromHexBytes(const std::string& text, std::size_t count);
// "TRUE"/"true" 1, "FALSE"/"false" 0, else a signed decimal number after
// optional white space (0 when none; clamped to 32 bits).
std::int32_t NvTextToNumber(const std::string& text);
std::string NvNumberToText(std::uint64_t number);
// "/nv/item_files/rfnv/" and the number in eight digits.
std::string NvRfnvPath(std::int32_t number);

}  // namespace NV_STORAGE
