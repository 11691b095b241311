#pragma once
// One NV item of the NV store and its data (NV_Storage.h).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace NVItem_V2 {

// Bytes.
class CBinaryData : public std::vector<std::uint8_t> {
  public:
    using std::vector<std::uint8_t>::vector;
};

// The raw value of an item: 128 bytes for an item of the arrays, any length
// for a file.
class CNVRawData : public CBinaryData {
  public:
    using CBinaryData::CBinaryData;
    CNVRawData() = default;
    CNVRawData(const CNVRawData&) = default;
    CNVRawData(CNVRawData&&) = default;
    CNVRawData& operator=(const CNVRawData&) = default;
    CNVRawData& operator=(CNVRawData&&) = default;
    virtual ~CNVRawData() = default;

    // At least 8 bytes, beginning with "VTNV" and the 16-bit little-endian 1.
    virtual bool HasVtnvHeader() const;
};

class CNVItem_V2 {
  public:
    CNVItem_V2() = default;
    CNVItem_V2(std::int32_t number, std::int32_t arrayIndex, std::string name, std::uint8_t provisioning,
               std::uint8_t nvItemFile, CNVRawData data)
        : m_Number(number),
          m_ArrayIndex(arrayIndex),
          m_Name(std::move(name)),
          m_Provisioning(provisioning),
          m_NvItemFile(nvItemFile),
          m_Data(std::move(data)) {}
    CNVItem_V2(const CNVItem_V2&) = default;
    CNVItem_V2(CNVItem_V2&&) = default;
    CNVItem_V2& operator=(const CNVItem_V2&) = default;
    CNVItem_V2& operator=(CNVItem_V2&&) = default;
    virtual ~CNVItem_V2() = default;

    virtual bool HasVtnvHeader() const { return m_Data.HasVtnvHeader(); }

    // -1: no number (a file known by its name).
    std::int32_t m_Number = -1;
    // 0 base array, 1 SIM 1, 2 SIM 2; files and RFNV items carry 0.
    std::int32_t m_ArrayIndex = 0;
    std::string m_Name;
    std::uint8_t m_Provisioning = 0;
    std::uint8_t m_NvItemFile = 0;
    CNVRawData m_Data;
};

}  // namespace NVItem_V2
