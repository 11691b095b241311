#pragma once
// A look at the raw text of a station file before the XML parser reads it.
//
// libxml2 checks each attribute of an element against every one before it
// and appends it to a list it walks from the start, so the cost of one element
// grows with the square of its attributes: one element with 200,000 of them
// keeps the parser busy for minutes before the file can be refused. No element
// of a station file has more than a handful of attributes (the widest,
// <device>, has six), so a file with an element of more than
// kMaxAttributesPerElement is refused by this scan, whose cost grows with the
// size of the file alone.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kora::runner {

inline constexpr size_t kMaxAttributesPerElement = 64;

struct CrowdedElement {
    int line = 0;      // where its start tag ends (or the text the scan could read ends)
    std::string name;  // as written, cut to 64 bytes
};

// The first element whose start tag holds more than `limit` attributes,
// counted as the '=' outside quoted values, as the parser would find them:
// the text is read in the encoding the parser reads it in (from its first
// bytes and its declaration) as far as that encoding decodes it; comments,
// CDATA sections and processing instructions hold no attributes; a '<' ends
// a start tag, within a quoted value too, and starts the next; a DOCTYPE
// before the first element ends the scan (the parser stops there). Nothing
// when every element is within the limit.
std::optional<CrowdedElement> FindCrowdedElement(std::string_view text,
                                                 size_t limit = kMaxAttributesPerElement);

}  // namespace kora::runner
