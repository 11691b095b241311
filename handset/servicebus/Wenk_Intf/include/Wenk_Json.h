#pragma once
// The service-bus layer's own small JSON: a document is a vector of nodes
// (object members and array elements become children, tied together by node
// ids), a reader that walks a text character by character, a writer with a
// fixed layout, and a search by name. It serves the device description of a
// port and the generic NV queries; it is not a general JSON library.
//
// Reader (JSON_Reader::Parse). Blanks, tabs and line ends are skipped. "{"
// opens an object node, "[" turns the current node into an array whose
// elements are new nodes, "}" and "]" go back to the parent, "," starts the
// next sibling. A string followed by a colon (before any comma or closing
// brace) names the current node, any other string is its value. Numbers are
// integers: kind 1 for non-negative values (up to 2^64 - 1), kind 2 for
// negative ones (down to -2^63; larger magnitudes saturate); a number that
// runs to the end of the text is dropped. "true", "false" and "null" are
// taken as whole words (ended by a blank, tab, line end, comma, "]" or "}");
// any other character is skipped.
//
// Choices worth knowing (escapes, numbers):
//  * Escapes: the writer escapes '"', '\' and control characters ("\n",
//    "\t", "\u001f" ...; ordinary texts are written as before) and the reader
//    takes the standard escapes, "\uXXXX" (with surrogate pairs) as UTF-8. A
//    backslash before any other character keeps both characters.
//  * Numbers with a fraction or an exponent keep their text as a string
//    value (kind 0), so nothing is silently cut to its integer part.
//  * "[]" gives an array without elements (written back as "[]").
//  * A named object without members is written as "name":{}.
//  * Limits: a text longer than 1 MiB, nesting deeper than 64 nodes or more
//    than 100,000 nodes make Read and Parse return false and leave the
//    document as it was.
//
// Writer (JSON_Writer::WriteDocument): "{", the top-level nodes separated by
// ", ", "}". A named node writes "name": first. Kind 0 a quoted string, 1 an
// unsigned and 2 a signed decimal, 3 true/false (lowest byte 1 or not), 4
// null, 5 a named object "{...}" or, unnamed, its members without braces (an
// array adds them), 6 "[...]" with kind-5 elements in braces, 255 nothing.
//
// Nodes are held by value; the reader builds a flat list first and refers to
// nodes by index, never by pointers into vectors that grow.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ServiceBusIdl.h"

// Node kinds.
enum JSON_KIND : std::int32_t {
    JSON_KIND_STRING = 0,
    JSON_KIND_UNSIGNED = 1,
    JSON_KIND_SIGNED = 2,
    JSON_KIND_BOOL = 3,
    JSON_KIND_NULL = 4,
    JSON_KIND_OBJECT = 5,
    JSON_KIND_ARRAY = 6,
    JSON_KIND_NOT_SET = 255
};

struct JSON_NODE_TYPE {
    std::string name;
    std::string string_value;
    std::int64_t integer_value = 0;   // kinds 1 and 2; the flag of kinds 3 and 4 in its lowest byte
    std::int32_t kind = JSON_KIND_NOT_SET;
    std::vector<JSON_NODE_TYPE> children;
    std::uint32_t id = 0;             // unique within one document, from 1; 0 = none
    std::uint32_t parent_id = 0;      // 0 at the top level

    // id, parent id and value 0, kind 255; texts and children stay.
    void Reset();
    // Appends a copy of the node with this node's id as its parent id.
    void AddChild(const JSON_NODE_TYPE& node);
};

// Makes nodes with fresh ids.
class JSON_NODE_CONSTRUCT_HELPER {
  public:
    std::uint32_t NextId() { return ++m_Counter; }
    JSON_NODE_TYPE MakeInteger(const std::string& name, std::int64_t value);  // kind 2
    JSON_NODE_TYPE MakeEmpty(const std::string& name, std::int32_t kind);
    JSON_NODE_TYPE MakeString(const std::string& name, const std::string& text);  // kind 0

  private:
    std::uint32_t m_Counter = 0;
};

class IJSON_READER {
  public:
    virtual ~IJSON_READER() = default;
    virtual bool Parse(std::string_view text, std::vector<JSON_NODE_TYPE>& nodes) = 0;
};

class IJSON_WRITER {
  public:
    virtual ~IJSON_WRITER() = default;
    virtual bool WriteDocument(const std::vector<JSON_NODE_TYPE>& nodes, std::string& text) = 0;
};

class IJSON_SEARCH {
  public:
    virtual ~IJSON_SEARCH() = default;
    virtual bool Find(const std::vector<JSON_NODE_TYPE>& nodes, const std::string& name, JSON_NODE_TYPE& node) = 0;
};

class JSON_Reader : public IJSON_READER {
  public:
    static constexpr std::size_t kMaxTextBytes = 1024 * 1024;
    static constexpr std::size_t kMaxDepth = 64;
    static constexpr std::size_t kMaxNodes = 100000;

    // Appends the text's top-level nodes; false (nodes untouched) beyond the
    // limits.
    bool Parse(std::string_view text, std::vector<JSON_NODE_TYPE>& nodes) override;
};

class JSON_Writer : public IJSON_WRITER {
  public:
    bool WriteDocument(const std::vector<JSON_NODE_TYPE>& nodes, std::string& text) override;
    std::string WriteNode(const JSON_NODE_TYPE& node);
    void WriteKey(const std::string& name, std::string& out);
};

class JSON_Data_Search : public IJSON_SEARCH {
  public:
    // The first node of that name (exact), top-level nodes in order, each
    // before its children, depth first.
    bool Find(const std::vector<JSON_NODE_TYPE>& nodes, const std::string& name, JSON_NODE_TYPE& node) override;
};

class JSON_DATA {
  public:
    virtual ~JSON_DATA() = default;

    // Replaces the document with the text's nodes; false beyond the reader's
    // limits (the document stays as it was).
    virtual bool Read(std::string_view text);
    virtual bool Write(std::string& text);
    // The first node of that name: kinds 1 and 2 as a signed decimal, 3 as
    // "true"/"false", other kinds their string value; "" without a node.
    virtual std::string GetValueText(const std::string& name);
    // The value text's leading decimal integer (as atoi reads it, saturated
    // to the int range); false for an empty text.
    virtual bool GetInt(const std::string& name, int& value);
    // Whether the value text, in lower case, is "true"; false for an empty
    // text.
    virtual bool GetBool(const std::string& name, bool& value);

    std::vector<JSON_NODE_TYPE> m_Nodes;
};

// The device as a JSON text into `buffer` (size in: its capacity; out: the
// text's length). error 0 on success; 1 when writing failed; 2 when the
// buffer holds fewer than length + 1 bytes (size out = length + 1, the
// buffer untouched).
bool write_device_json(const Rvo::DeviceInfo& device, std::uint32_t& size, char* buffer, std::int32_t& error);
