#pragma once
// The NV store: a handset's non-volatile items in memory, read from and
// written to XML NV backup files (XNVK_File.h) and written to the handset.
//
// No path of the system creates a store. DiagFtmCellular keeps one slot for
// a store (AttachNvStore below) and frees what it holds when it is released,
// but no operation fills that slot; the store, its backup-file reader and
// writer and its phone writer are complete and are reached only by their own
// callers. (The NV backup and restore of the service bus go through that
// bus's own device-configuration service.)
//
// Items: a number (-1: none, a file known by its name; 0 to 8000: numbered
// items of the three arrays; 8000 and above: RFNV items), an array index (0
// base, 1 SIM 1, 2 SIM 2), a name (the EFS path of a file item), the
// provisioning and NV-item-file flags and the data. Only the low 16 bits of a
// number reach the handset.
//
// Key order of the item map: array index ascending, then number ascending,
// then name in descending byte order (of two names where one begins the
// other, the longer comes first). The flags take no part: two items that
// agree in array index, number and name are one entry, and an entry keeps
// the flags it was inserted with.
//
// Results: ReadXnvkFile returns true, and what the reader meets is thrown
// (XNVK_File.h); WriteXnvkFile and WriteToPhone return what the writers
// report.
//
// Phone writer: asks the handset for its maximum transfer size, then writes
// every entry in key order, whatever the writes before it returned:
//  * an entry without a name, or named by an RFNV path (beginning with
//    "/nv/item_files/rfnv/"), goes by its number: an NV write of the low 16
//    bits with the array index as context identifier when the number is below
//    20000 or the array index is not 0, else a chunked RFNV write with the
//    transfer size. A failed or zero transfer-size query makes every RFNV
//    write fail at once (nothing is sent for it); the other entries still go.
//    An entry with a negative number has no number to be written by and is
//    not sent (item 0xFFFF is never written);
//  * every other named entry goes as an EFS file at its name.
// It returns false when the store or the RF-test object is missing, or when
// any write failed (a false return, or an NV write whose status is not 0).
//
// Threads: no lock; the owner uses a store from one thread at a time.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "NVItem_V2.h"

class DiagFtmCellular;

namespace NV_STORAGE {

// The key of an entry of the item map; the flags ride along and take no part
// in the order.
struct NVItemKey {
    std::int32_t m_Number = -1;
    std::int32_t m_ArrayIndex = 0;
    std::string m_Name;
    std::uint8_t m_Provisioning = 0;
    std::uint8_t m_NvItemFile = 0;
};

struct NVItemKeyLess {
    bool operator()(const NVItemKey& a, const NVItemKey& b) const;
};

using NVItemMap = std::map<NVItemKey, NVItem_V2::CNVRawData, NVItemKeyLess>;
using NVPropertyMap = std::map<std::int32_t, NVItem_V2::CBinaryData>;

// Property kinds.
inline constexpr std::int32_t kMobilePropertyInfo = 1;
inline constexpr std::int32_t kFeatureMask = 2;

// Numbers at and above this go to the handset as RFNV writes (array 0 only).
inline constexpr std::int32_t kFirstRfnvWriteNumber = 20000;
// The folder of RFNV items on the handset, with its separator.
inline constexpr char kRfnvFolder[] = "/nv/item_files/rfnv/";

// The store's interface; it has no members of its own.
class CNVStorage_Base {
  protected:
    CNVStorage_Base() = default;
    ~CNVStorage_Base() = default;
};

class CNVStorage : public CNVStorage_Base {
  public:
    CNVStorage() = default;
    CNVStorage(const CNVStorage&) = delete;
    CNVStorage& operator=(const CNVStorage&) = delete;

    virtual bool IsReady();
    // Adds the file's items and property blocks; true. The reader's failures
    // are thrown (XNVK_File.h).
    virtual bool ReadXnvkFile(const std::string& filePath);
    virtual bool SetStorageName(const std::string& name);
    // Inserts the key when new, then replaces the entry's data; true.
    virtual bool SetItem(const NVItem_V2::CNVItem_V2& item);
    virtual bool SetProperty(std::int32_t kind, const NVItem_V2::CBinaryData& block);
    // A kind not yet present is created with an empty block, which is returned.
    virtual bool GetProperty(std::int32_t kind, NVItem_V2::CBinaryData& block);
    virtual bool GetStorageName(std::string& name);
    virtual const NVItemMap& GetItems();
    // The first entry in key order with that number.
    virtual bool GetItemData(std::int32_t number, NVItem_V2::CNVRawData& data);
    // The same search; the key fields without data.
    virtual bool GetItemInfo(std::int32_t number, NVItem_V2::CNVItem_V2& item);
    virtual ~CNVStorage();
    virtual bool WriteXnvkFile(const std::string& filePath);
    virtual bool WriteToPhone(DiagFtmCellular* cellular);
    // With `none` false: the numbers of the entries whose data has the VTNV
    // header, in key order (one per entry). With `none` true: empty.
    virtual bool GetVtnvItemNumbers(std::vector<std::int32_t>& numbers, bool none);
    virtual bool Clear();

  private:
    NVItemMap m_Items;
    std::string m_StorageName;
    NVPropertyMap m_Properties;
};

class CNV_Phone_Writer {
  public:
    virtual ~CNV_Phone_Writer() = default;
    virtual bool Write(DiagFtmCellular* cellular, CNVStorage* store);
};

// The store slot of a context's RF-test object: the object owns what it is
// given and frees it when it is released (or when another store replaces it).
void AttachNvStore(DiagFtmCellular& cellular, std::unique_ptr<CNVStorage> store);
CNVStorage* AttachedNvStore(const DiagFtmCellular& cellular);

}  // namespace NV_STORAGE
