/*
 * Keeps NV items in memory under keys of array index, number and name, beside property blocks and
 * a storage name, and moves them between a backup file and a phone. A file reader fills the store
 * through its setters, and a file writer and a phone writer take the items back out through its
 * getters. The phone writer picks a route for each item from its name and number and carries on
 * after a failed one. The store can also be hung on the RF-test object as an untyped pointer,
 * which travels with the function that deletes it.
 */
#include "NV_Storage.h"

#include <algorithm>
#include <cstring>

#include "Diag_FTM.h"
#include "DiagFtmCellular.h"
#include "XNVK_File.h"

namespace NVItem_V2 {

// The size test comes first, so the indexing after it stays inside the data. Bytes 6 and 7 have to
// be present, but their values are not looked at.
bool CNVRawData::HasVtnvHeader() const {
    return size() >= 8 && (*this)[0] == 0x56 && (*this)[1] == 0x54 && (*this)[2] == 0x4E && (*this)[3] == 0x56 &&
           (*this)[4] == 0x01 && (*this)[5] == 0x00;
}

}  // namespace NVItem_V2

namespace NV_STORAGE {

// Array index decides before number, so item 9 of index 0 comes before item 3 of index 1. The
// provisioning and file flags take no part: two keys that differ only in them count as the same
// item.
bool NVItemKeyLess::operator()(const NVItemKey& a, const NVItemKey& b) const {
    if (a.m_ArrayIndex != b.m_ArrayIndex)
        return a.m_ArrayIndex < b.m_ArrayIndex;
    if (a.m_Number != b.m_Number)
        return a.m_Number < b.m_Number;
    // Descending byte order (std::string compares bytes as unsigned).
    return b.m_Name < a.m_Name;
}

CNVStorage::~CNVStorage() = default;

bool CNVStorage::IsReady() {
    return true;
}

// Items read are added to those already held, because nothing is cleared first; call Clear
// beforehand for a store that mirrors the file. A file that cannot be loaded adds nothing and
// still gives true. An exception from the decoding passes through and leaves the items stored up
// to then.
bool CNVStorage::ReadXnvkFile(const std::string& filePath) {
    CXNVK_Reader reader;
    reader.Read(*this, filePath);
    return true;
}

bool CNVStorage::SetStorageName(const std::string& name) {
    m_StorageName = name;
    return true;
}

// The data is kept under a key made of the item's other fields, so a second item with the same
// index, number and name replaces the data of the first.
bool CNVStorage::SetItem(const NVItem_V2::CNVItem_V2& item) {
    const NVItemKey key{item.m_Number, item.m_ArrayIndex, item.m_Name, item.m_Provisioning, item.m_NvItemFile};
    m_Items[key] = item.m_Data;
    return true;
}

bool CNVStorage::SetProperty(std::int32_t kind, const NVItem_V2::CBinaryData& block) {
    m_Properties[kind] = block;
    return true;
}

bool CNVStorage::GetProperty(std::int32_t kind, NVItem_V2::CBinaryData& block) {
    block = m_Properties[kind];
    return true;
}

bool CNVStorage::GetStorageName(std::string& name) {
    name = m_StorageName;
    return true;
}

const NVItemMap& CNVStorage::GetItems() {
    return m_Items;
}

// The number is not the leading part of the key, so the items are walked in key order and the
// first match wins: a number held under array indexes 0 and 1 gives the data of index 0. When
// nothing matches, `data` keeps its old content.
bool CNVStorage::GetItemData(std::int32_t number, NVItem_V2::CNVRawData& data) {
    for (const auto& [key, bytes] : m_Items) {
        if (key.m_Number == number) {
            data = bytes;
            return true;
        }
    }
    return false;
}

// Picks the same item as GetItemData but hands over only the key's fields. The data is emptied on
// purpose, so a caller that needs the bytes asks GetItemData for them.
bool CNVStorage::GetItemInfo(std::int32_t number, NVItem_V2::CNVItem_V2& item) {
    for (const auto& [key, bytes] : m_Items) {
        if (key.m_Number == number) {
            item.m_Number = key.m_Number;
            item.m_ArrayIndex = key.m_ArrayIndex;
            item.m_Name = key.m_Name;
            item.m_Provisioning = key.m_Provisioning;
            item.m_NvItemFile = key.m_NvItemFile;
            item.m_Data.clear();
            return true;
        }
    }
    return false;
}

bool CNVStorage::WriteXnvkFile(const std::string& filePath) {
    CXNVK_Writer writer;
    return writer.Write(*this, filePath);
}

bool CNVStorage::WriteToPhone(DiagFtmCellular* cellular) {
    CNV_Phone_Writer writer;
    return writer.Write(cellular, this);
}

// With `none` set the answer is an empty list, not a failure. A number is listed once per matching
// item, so it can appear repeatedly when several array indexes hold it.
bool CNVStorage::GetVtnvItemNumbers(std::vector<std::int32_t>& numbers, bool none) {
    numbers.clear();
    if (none)
        return true;
    for (const auto& [key, bytes] : m_Items) {
        if (bytes.HasVtnvHeader())
            numbers.push_back(key.m_Number);
    }
    return true;
}

bool CNVStorage::Clear() {
    m_Items.clear();
    m_Properties.clear();
    m_StorageName.clear();
    return true;
}

// ---------------------------------------------------------------------------
// The phone writer

bool CNV_Phone_Writer::Write(DiagFtmCellular* cellular, CNVStorage* store) {
    // The pointers are tested from left to right, so GetDiag_FTM is not called on a null object.
    if (cellular == nullptr || store == nullptr || cellular->GetDiag_FTM() == nullptr)
        return false;
    Diag_FTM& diag = *cellular->GetDiag_FTM();
    const NVItemMap& items = store->GetItems();

    // A failed query resets the size to 0, and that 0 is what the RFNV writes below are given.
    std::uint16_t transferSize = 0;
    std::uint16_t queryError = 0;
    if (!cellular->FTM_GET_MAX_TRANSFER_SIZE(transferSize, queryError))
        transferSize = 0;

    const std::size_t folderLength = std::strlen(kRfnvFolder);
    bool allWritten = true;
    for (const auto& [key, data] : items) {
        // A nameless item, or one whose name begins with the RFNV folder, is addressed by its
        // number; other names are written as EFS files. A name shorter than the folder simply
        // compares unequal.
        const bool byNumber = key.m_Name.empty() || key.m_Name.compare(0, folderLength, kRfnvFolder) == 0;
        bool written = false;
        if (!byNumber) {
            written = diag.EFS2_DIAG_Put(key.m_Name.c_str(), data.data(), static_cast<std::uint32_t>(data.size()));
        } else if (key.m_Number < 0) {
            // Nothing to address: the low 16 bits of -1 would name item 0xFFFF.
            diag.GetTextLog().Log(LOG_ERR, "NV item without a number (%s) is not written",
                                  key.m_Name.empty() ? "no name" : key.m_Name.c_str());
        } else if (key.m_Number < kFirstRfnvWriteNumber || key.m_ArrayIndex != 0) {
            // Low numbers come here, and so do higher ones with a non-zero array index, since the
            // RFNV call in the last branch has no index parameter. The length is capped because it
            // has only 16 bits: 70000 would otherwise wrap to 4464. The write counts only when the
            // call succeeds and the status it filled in is 0.
            std::uint16_t status = 0;
            const auto length = static_cast<std::uint16_t>(std::min<std::size_t>(data.size(), 0xFFFF));
            written = diag.DIAG_NV_WRITE_EXT_F(static_cast<std::uint16_t>(key.m_Number), data.data(),
                                               static_cast<std::uint16_t>(key.m_ArrayIndex), length, status) &&
                      status == 0;
        } else {
            std::uint16_t error = 0;
            written = cellular->FTM_CALL_RFNV_WRITE_V2(static_cast<std::uint16_t>(key.m_Number), data.data(),
                                                       static_cast<std::uint32_t>(data.size()), transferSize, error);
        }
        // The write has already been tried at this point, so one failure makes the result false
        // without keeping later items from being sent.
        allWritten = allWritten && written;
    }
    return allWritten;
}

// ---------------------------------------------------------------------------
// The store slot of the RF-test object

namespace {
// The slot holds a void pointer, and deleting through that type would not run the destructor, so
// the real type is restored first.
void ReleaseStore(void* store) {
    delete static_cast<CNVStorage*>(store);
}
}  // namespace

// Ownership leaves the unique_ptr here and goes to the RF-test object along with the release
// function. An empty pointer is passed on without a function.
void AttachNvStore(DiagFtmCellular& cellular, std::unique_ptr<CNVStorage> store) {
    CNVStorage* raw = store.release();
    cellular.SetNvStore(raw, raw != nullptr ? &ReleaseStore : nullptr);
}

// The cast holds only while the slot is filled through AttachNvStore with a CNVStorage. The caller
// gets a borrowed pointer and must not delete it.
CNVStorage* AttachedNvStore(const DiagFtmCellular& cellular) {
    return static_cast<CNVStorage*>(cellular.GetNvStore());
}

}  // namespace NV_STORAGE
