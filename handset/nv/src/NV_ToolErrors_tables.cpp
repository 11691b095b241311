/*
 * Turns a tool error code into its fixed message by using the code as an index into a table. The
 * position of a text is its code, so inserting or moving a line renumbers the ones after it. The
 * table is sized by kNvToolErrorCount: more texts than that do not compile, while fewer leave null
 * entries at the end.
 */
#include "NV_ToolErrors.h"

namespace {

// Code 1 spells "MSMXL6"; code 13 has two blanks after "load.".
constexpr const char* kNvToolErrorTexts[kNvToolErrorCount] = {
    "ERROR_FREE",
    "MSXML_FAILED_TO_INSTANTIATE:Check MSMXL6 is installed on target machine",
    "MSXML_FAILED_TO_LOAD_SRC:Check SRC file exists and is well formatted",
    "MSXML_FAILED_TO_SAVE_SRC:Check target path exists",
    "MSXML_FAILED_TO_LOAD_DEF:Check DEF file exists and is well formatted",
    "SOURCE_XML_VALIDATION_FAILED:Fail to validate source xml",
    "DEF_XML_VALIDATION_FAILED:Fail to validate definition xml",
    "FAILED_TO_OPEN_NVK:Check NVK exists or path is valid",
    "INDEX_OUT_OF_BOUND",
    "NV_ITEM_NOT_DEFINED",
    "NV_ITEM_NO_VALUE",
    "NV_ITEM_FAILED_TO_SET_VALUE",
    "NV_ITEM_FAILED_TO_GET_VALUE",
    "A NV Item has been defined by a previous load.  The NV item definition is overwritten",
    "Failed to open source file",
    "Failed to open a file for writing ZDF",
    "Failed to connect to mobile to read/write NVs",
    "Failed to open HTML file to write. Check file path",
    "Failed to open a NVK file because BRIX can't get a valid storage from NVK",
    "Failed to open a filter file to read/write",
    "Failed to read an item from NVK file",
    "Failed to read an item from Source file",
    "Failed to read single RFNV or EFS item from mobile",
    "Failed to write single RFNV or EFS item to mobile",
    "Failed to open TAR file",
    "Failed to read/write NVs from/to BDF",
    "The select NV item is not Variant Type",
    "Failed to insert data into variant RFV",
    "Incoming string buffer size is too small",
    "The <Datatype> dictionary is empty",
    "UNKNOWN",
};

}  // namespace

// Codes outside the table give null rather than a default text, so the caller has to test the
// result before printing it. A returned text is a literal that lives as long as the program and is
// not to be freed.
const char* NvToolErrorText(int code) {
    if (code < 0 || static_cast<std::size_t>(code) >= kNvToolErrorCount)
        return nullptr;
    // Code 0 gives "ERROR_FREE" and code 8 gives "INDEX_OUT_OF_BOUND".
    return kNvToolErrorTexts[code];
}
