// Writing an NV store as an XML NV backup file.
#include <algorithm>
#include <array>
#include <cstdio>

#include "XNVK_File.h"

namespace NV_STORAGE {
namespace {

constexpr char kStorageTag[] = "Storage";
constexpr char kStreamTag[] = "Stream";
// The reader recognises this header by its first byte being at most 10 and then drops exactly
// eight bytes, so both properties have to stay.
constexpr std::uint8_t kPathHeader[8] = {0x01, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00};
constexpr std::uint8_t kFileVersion[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr char kDefaultStorageName[] = "00000000";

XmlElementRecord StorageElement(const std::string& name) {
    XmlElementRecord record;
    record.m_TagName = kStorageTag;
    record.m_Attributes.emplace_back("Name", name);
    return record;
}

// "Length" is the number of bytes in decimal, not the length of the hex text: the bytes 01 AB give
// "2" and "01 AB ".
XmlElementRecord StreamElement(const std::string& name, const std::uint8_t* bytes, std::size_t count) {
    XmlElementRecord record;
    record.m_TagName = kStreamTag;
    record.m_Attributes.emplace_back("Length", NvNumberToText(count));
    record.m_Attributes.emplace_back("Name", name);
    record.m_Attributes.emplace_back("Value", NvHexTextFromBytes(bytes, count));
    return record;
}

XmlElementRecord StreamElement(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    return StreamElement(name, bytes.data(), bytes.size());
}

// Eight upper-case hex digits, so entry 10 is named "0000000A".
std::string EntryName(std::uint32_t index) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", index);
    return text;
}

// Low byte first, and bits above the lowest 16 are dropped: 0x1234 is written as 34 12.
void PutLe16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The two flags select the items of a section; `header` says whether its path records begin with
// kPathHeader.
struct Section {
    const char* name;
    std::uint8_t provisioning;
    std::uint8_t nvItemFile;
    bool header;
};
// No two rows have the same pair of flags, so an item lands in at most one section.
constexpr Section kSections[] = {
    {"Provisioning_Item_Files", 1, 0, false},
    {"NV_Items", 0, 1, true},
    {"EFS_Backup", 0, 0, true},
};

// Builds the directory and the data side by side, one entry in each per item. The reader pairs
// them by position, so an item must be added to both or to neither.
XmlElementRecord SectionElement(const Section& section, const NVItemMap& items) {
    XmlElementRecord element = StorageElement(section.name);
    XmlElementRecord directory = StorageElement("EFS_Dir");
    XmlElementRecord data = StorageElement("EFS_Data");
    std::uint32_t counter = 0;
    for (const auto& [key, bytes] : items) {
        // Numbers from 0 up to this limit are not written as files. Negative ones pass, because
        // they mark items known only by their path.
        if (key.m_Number >= 0 && key.m_Number < kNvFirstFileNumber)
            continue;
        // The flags are compared as true or false, so any non-zero value matches a 1.
        if ((key.m_Provisioning != 0) != (section.provisioning != 0) ||
            (key.m_NvItemFile != 0) != (section.nvItemFile != 0))
            continue;
        // For a numbered item the path is made afresh from the number and the stored name is not
        // used.
        const std::string path = key.m_Number < 0 ? key.m_Name : NvRfnvPath(key.m_Number);
        std::vector<std::uint8_t> record;
        if (section.header)
            record.assign(std::begin(kPathHeader), std::end(kPathHeader));
        record.insert(record.end(), path.begin(), path.end());
        directory.m_Children.push_back(StreamElement(EntryName(counter), record));
        data.m_Children.push_back(StreamElement(EntryName(counter), bytes));
        ++counter;
    }
    element.m_Children.push_back(std::move(directory));
    element.m_Children.push_back(std::move(data));
    return element;
}

}  // namespace

bool CXNVK_Writer::Write(CNVStorage& store, const std::string& filePath) {
    // The document is only a test that MSXML can create one; it is dropped at once, and
    // SaveXmlDocument makes its own. On failure the target file is not touched.
    if (!LoadXmlDocument(filePath, 1))
        return false;
    const NVItemMap& items = store.GetItems();

    // One byte array per array index, filled in a single pass over the items.
    std::array<std::vector<std::uint8_t>, 3> arrays;
    for (const auto& [key, bytes] : items) {
        // The index test also guards the subscript below, as there are just three arrays.
        if (key.m_Number < 0 || key.m_Number > kNvLastArrayNumber || key.m_ArrayIndex < 0 ||
            key.m_ArrayIndex > 2)
            continue;
        std::vector<std::uint8_t>& array = arrays[static_cast<std::size_t>(key.m_ArrayIndex)];
        // Eight bytes of record head: size, 1, number and 0, each of 16 bits. ReadNumberedItems
        // counts on the number at offset 4 and the data at offset 8.
        PutLe16(array, kNvArrayRecordSize);
        PutLe16(array, 1);
        PutLe16(array, static_cast<std::uint32_t>(key.m_Number) & 0xFFFF);
        PutLe16(array, 0);
        // Longer data is cut and shorter data filled with zeros, so that each record has the same
        // size and the reader can step through them. Three bytes are thus followed by
        // kNvArrayDataSize - 3 zeros.
        const std::size_t copied = std::min(bytes.size(), kNvArrayDataSize);
        array.insert(array.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(copied));
        array.resize(array.size() + (kNvArrayDataSize - copied), 0);
    }
    XmlElementRecord numbered = StorageElement("NV_NUMBERED_ITEMS");
    numbered.m_Children.push_back(StreamElement("NV_ITEM_ARRAY", arrays[0]));
    numbered.m_Children.push_back(StreamElement("NV_ITEM_ARRAY_SIM_1", arrays[1]));
    numbered.m_Children.push_back(StreamElement("NV_ITEM_ARRAY_SIM_2", arrays[2]));

    // The sections have to sit under this element, because the reader looks for them exactly three
    // levels below the root.
    XmlElementRecord defaults = StorageElement("default");
    defaults.m_Children.push_back(std::move(numbered));
    for (const Section& section : kSections)
        defaults.m_Children.push_back(SectionElement(section, items));
    NVItem_V2::CBinaryData block;
    store.GetProperty(kMobilePropertyInfo, block);
    defaults.m_Children.push_back(StreamElement("Mobile_Property_Info", block));
    // GetProperty assigns the whole block, so nothing of the first property is left in it.
    store.GetProperty(kFeatureMask, block);
    defaults.m_Children.push_back(StreamElement("Feature_Mask", block));

    std::string storageName;
    store.GetStorageName(storageName);
    // A name of fewer than eight characters is replaced, not padded: "1234567" is written as
    // "00000000".
    XmlElementRecord named = StorageElement(storageName.size() < 8 ? kDefaultStorageName : storageName);
    named.m_Children.push_back(std::move(defaults));

    XmlElementRecord root = StorageElement(filePath);
    root.m_Children.push_back(std::move(named));
    root.m_Children.push_back(StreamElement("File_Version", kFileVersion, sizeof kFileVersion));
    return SaveXmlDocument(filePath, root);
}

}  // namespace NV_STORAGE
