// Reading an XML NV backup file into an NV store.
#include "XNVK_File.h"

namespace NV_STORAGE {
namespace {

// This name has 19 characters, so position 20 is the first one after the separator that follows
// it. A change of the name has to change kRfnvNumberAt as well.
constexpr char kRfnvFolderName[] = "/nv/item_files/rfnv";
// Where the number of an RFNV path begins.
constexpr std::size_t kRfnvNumberAt = 20;
// A path record whose first byte is at most this starts with the 8-byte header.
constexpr std::uint8_t kLastHeaderFirstByte = 10;
// Eight header bytes at three characters each.
constexpr std::size_t kHeaderTextLength = 24;

// Only one level is fetched, from the node the record holds; the record's own m_Children stays
// empty on reading.
std::vector<XmlElementRecord> ChildrenOf(const XmlElementRecord& element) {
    std::vector<XmlElementRecord> children;
    CollectChildElements(element.m_Node, children);
    return children;
}

}  // namespace

// Walks three levels below the document's root and picks the sections by their "Name" attribute,
// whatever their tag. The store pointer is set only for the length of this call: Forget clears it
// on return and also when a decoding error is thrown, so no pointer to a finished store stays
// behind.
bool CXNVK_Reader::Read(CNVStorage& store, const std::string& filePath) {
    m_Store = &store;
    struct Forget {
        CNVStorage*& store;
        ~Forget() { store = nullptr; }
    } forget{m_Store};
    for (const XmlElementRecord& levelOne : GetStorageChildren(filePath)) {
        for (const XmlElementRecord& levelTwo : ChildrenOf(levelOne)) {
            for (const XmlElementRecord& levelThree : ChildrenOf(levelTwo)) {
                const std::string name = FindXmlAttribute(levelThree.m_Attributes, "Name");
                if (name == "NV_NUMBERED_ITEMS")
                    ReadNumberedItems(levelThree);
                else if (name == "EFS_Backup")
                    ReadEfsSection(levelThree, kEfsBackup);
                else if (name == "NV_Items")
                    ReadEfsSection(levelThree, kNvItems);
                else if (name == "Provisioning_Item_Files")
                    ReadEfsSection(levelThree, kProvisioningItemFiles);
                else if (name == "Mobile_Property_Info")
                    ReadProperty(levelThree.m_Attributes, kMobilePropertyInfo);
                else if (name == "Feature_Mask")
                    ReadProperty(levelThree.m_Attributes, kFeatureMask);
            }
        }
    }
    return true;
}

// A file that could not be loaded comes back from LoadXmlDocument as a document without elements,
// so it ends in the same empty list as an empty backup.
std::vector<XmlElementRecord> CXNVK_Reader::GetStorageChildren(const std::string& filePath) {
    std::vector<XmlElementRecord> levelOne;
    const MSXML2::IXMLDOMDocumentPtr document = LoadXmlDocument(filePath, 0);
    if (!document)
        return levelOne;
    std::vector<XmlElementRecord> roots;
    CollectChildElements(document, roots);
    for (const XmlElementRecord& root : roots) {
        for (XmlElementRecord& child : ChildrenOf(root)) {
            // Streams at this level, such as the writer's "File_Version", carry a value and no
            // sections below them.
            if (child.m_TagName != "Stream")
                levelOne.push_back(std::move(child));
        }
    }
    return levelOne;
}

bool CXNVK_Reader::ReadNumberedItems(const XmlElementRecord& element) {
    if (m_Store == nullptr)
        return false;
    for (const XmlElementRecord& stream : ChildrenOf(element)) {
        if (stream.m_TagName != "Stream")
            continue;
        const std::string name = FindXmlAttribute(stream.m_Attributes, "Name");
        // Names other than the two SIM arrays, "NV_ITEM_ARRAY" among them, count as index 0.
        const std::int32_t arrayIndex = name == "NV_ITEM_ARRAY_SIM_1" ? 1 : name == "NV_ITEM_ARRAY_SIM_2" ? 2 : 0;
        const NVItem_V2::CBinaryData bytes = NvBytesFromHexText(FindXmlAttribute(stream.m_Attributes, "Value"));
        // The values are back-to-back records of fixed size; an incomplete one at the end is
        // ignored.
        for (std::size_t at = 0; at + kNvArrayRecordSize <= bytes.size(); at += kNvArrayRecordSize) {
            // The number is stored low byte first: 34 12 gives 0x1234, which is 4660. The data
            // starts after eight bytes, as CXNVK_Writer lays it out.
            const auto number = static_cast<std::int32_t>(bytes[at + 4] | (bytes[at + 5] << 8));
            const auto data = bytes.begin() + static_cast<std::ptrdiff_t>(at + 8);
            m_Store->SetItem(NVItem_V2::CNVItem_V2(
                number, arrayIndex, std::string(), 0, 0,
                NVItem_V2::CNVRawData(data, data + static_cast<std::ptrdiff_t>(kNvArrayDataSize))));
        }
    }
    return true;
}

bool CXNVK_Reader::ReadEfsSection(const XmlElementRecord& element, int kind) {
    if (m_Store == nullptr)
        return false;
    // These point into `children`, which therefore has to outlive them. If a name occurs twice,
    // the last one is used.
    const XmlElementRecord* directory = nullptr;
    const XmlElementRecord* data = nullptr;
    const std::vector<XmlElementRecord> children = ChildrenOf(element);
    for (const XmlElementRecord& child : children) {
        const std::string name = FindXmlAttribute(child.m_Attributes, "Name");
        if (name == "EFS_Dir")
            directory = &child;
        else if (name == "EFS_Data")
            data = &child;
    }
    if (directory == nullptr)
        return true;
    const std::vector<XmlElementRecord> paths = ChildrenOf(*directory);
    // Without an "EFS_Data" element the list is empty, and the loop ends before storing anything.
    const std::vector<XmlElementRecord> contents = data != nullptr ? ChildrenOf(*data) : std::vector<XmlElementRecord>();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // Entries are paired by position; one without data is skipped.
        if (i >= contents.size())
            break;
        std::int32_t number = -1;
        // An empty or badly formed path value throws here and ends the whole read, whereas stray
        // characters in the data value are merely skipped.
        const std::string path = DecodeEfsPath(FindXmlAttribute(paths[i].m_Attributes, "Value"), number);
        const NVItem_V2::CBinaryData bytes = NvBytesFromHexText(FindXmlAttribute(contents[i].m_Attributes, "Value"));
        // The section survives only as the two flags: provisioning files get 1 and 0, NV items 0
        // and 1, the EFS backup 0 and 0. The writer uses them to put the item back where it came
        // from.
        m_Store->SetItem(NVItem_V2::CNVItem_V2(number, 0, path, kind == kProvisioningItemFiles ? 1 : 0,
                                               kind == kNvItems ? 1 : 0,
                                               NVItem_V2::CNVRawData(bytes.begin(), bytes.end())));
    }
    return true;
}

// A missing "Value" attribute reads as empty text and so stores an empty block.
bool CXNVK_Reader::ReadProperty(const XmlAttributeList& attributes, std::int32_t kind) {
    if (m_Store == nullptr)
        return false;
    m_Store->SetProperty(kind, NvBytesFromHexText(FindXmlAttribute(attributes, "Value")));
    return true;
}

// Leaves the number at -1 unless the path names an RFNV item: "/nv/item_files/rfnv/00020001" gives
// 20001. An item with -1 is known by its path alone.
std::string CXNVK_Reader::DecodeEfsPath(const std::string& hexText, std::int32_t& number) {
    number = -1;
    std::size_t position = 0;
    std::string rest = hexText;
    // The first byte tells the two record forms apart. A record starting "01 00" loses its first
    // 24 characters, while one starting "2F" (47, above 10) is a path from the beginning. A record
    // too short for the header gives an empty path.
    if (NvHexByteAt(hexText, position) <= kLastHeaderFirstByte)
        rest = hexText.size() < kHeaderTextLength ? std::string() : hexText.substr(kHeaderTextLength);
    // Adding 1 makes the count right with or without the closing blank: "2F 6E " and "2F 6E" both
    // give 2.
    const std::string path = NvTextFromHexBytes(rest, (rest.size() + 1) / 3);
    // The bare folder has no number after it.
    if (path.find(kRfnvFolderName) != std::string::npos && path.size() >= kRfnvNumberAt)
        number = NvTextToNumber(path.substr(kRfnvNumberAt));
    return path;
}

}  // namespace NV_STORAGE
