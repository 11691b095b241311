#pragma once
// Reads an ItemGroup/ConfigItem document the way the framework's generic
// configuration reader does, through the MSXML layer: a "Msxml2.DOMDocument.6.0"
// with "ProhibitDTD" off and validation off, item groups found by their ID
// attribute (declared in the document's internal subset) with nodeFromID.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ConfigItemText {
    std::string name;
    std::string value;
    bool operator==(const ConfigItemText&) const = default;
};

struct ParsedConfigDocument {
    std::string doctypeName;
    std::string rootName;
    // Group identifier -> its items in document order; only groups that exist.
    std::map<std::string, std::vector<ConfigItemText>> groups;
};

// Null with the parser's reason in *error when the text does not load.
std::optional<ParsedConfigDocument> ParseConfigDocument(std::string_view text, std::string* error);
