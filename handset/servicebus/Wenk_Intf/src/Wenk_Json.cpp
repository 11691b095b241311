/*
 * Turns JSON text into a tree of named nodes and back, finds values by name, and fills a caller's
 * buffer with a device description as JSON. The reader makes one forward pass, keeping its nodes
 * in a flat list linked by index, and copies them into nested nodes once the pass succeeds. The
 * outermost braces are not kept as a node around the members: the members form the top-level list,
 * and the writer puts the braces back. Numbers, booleans and nulls share one integer field whose
 * meaning depends on the kind, and the typed getters work on a value's text form.
 */
#include "Wenk_Json.h"

#include <climits>
#include <cstring>
#include <limits>
#include <utility>

#include "Wenk_Text.h"
#include "kora/codepage.h"

// ---------------------------------------------------------------------------
// Nodes

void JSON_NODE_TYPE::Reset() {
    id = 0;
    parent_id = 0;
    integer_value = 0;
    kind = JSON_KIND_NOT_SET;
}

// The stored copy gets this node's id as parent_id, so the id must be set before children are
// added. Children already inside the copy stay correctly linked, because the copied node's own id
// does not change. Later edits to the passed node do not reach the copy.
void JSON_NODE_TYPE::AddChild(const JSON_NODE_TYPE& node) {
    children.push_back(node);
    children.back().parent_id = id;
}

JSON_NODE_TYPE JSON_NODE_CONSTRUCT_HELPER::MakeInteger(const std::string& name, std::int64_t value) {
    JSON_NODE_TYPE node;
    node.name = name;
    node.integer_value = value;
    node.kind = JSON_KIND_SIGNED;
    node.id = NextId();
    return node;
}

// Serves arrays and objects, whose content is added afterwards with AddChild. The id is assigned
// here so that those children can refer to it.
JSON_NODE_TYPE JSON_NODE_CONSTRUCT_HELPER::MakeEmpty(const std::string& name, std::int32_t kind) {
    JSON_NODE_TYPE node;
    node.name = name;
    node.kind = kind;
    node.id = NextId();
    return node;
}

JSON_NODE_TYPE JSON_NODE_CONSTRUCT_HELPER::MakeString(const std::string& name, const std::string& text) {
    JSON_NODE_TYPE node;
    node.name = name;
    node.string_value = text;
    node.kind = JSON_KIND_STRING;
    node.id = NextId();
    return node;
}

// ---------------------------------------------------------------------------
// Reader

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Ends a word (true, false, null, anything unknown).
bool EndsWord(char c) {
    return IsBlank(c) || c == ',' || c == ']' || c == '}';
}

// Four hex digits at `at`, or -1.
long Hex4(std::string_view text, std::size_t at) {
    // Checked first so that the loop can index four characters without running past the end.
    if (at + 4 > text.size()) {
        return -1;
    }
    long value = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        const int digit = kora::com::HexDigitValue(text[at + k]);
        if (digit < 0) {
            return -1;
        }
        // Each step moves the earlier digits up one hex place: "00e9" ends with 14 * 16 + 9 = 233.
        // Four digits reach at most 65535, so -1 cannot be mistaken for a value.
        value = value * 16 + digit;
    }
    return value;
}

// The lead byte shows the sequence length and each following byte carries six bits. For 0x20AC the
// three-byte branch gives 0xE2, 0x82, 0xAC.
void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// The string whose opening quote is at `open`; `close` gets the index of the
// closing quote. False when the text ends first.
bool ReadString(std::string_view text, std::size_t open, std::string& value, std::size_t& close) {
    value.clear();
    std::size_t i = open + 1;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            close = i;
            return true;
        }
        // A backslash at the very end of the text has nothing to escape, so it is kept as an
        // ordinary character. The loop then ends and the string is reported as unfinished.
        if (c != '\\' || i + 1 >= text.size()) {
            value.push_back(c);
            ++i;
            continue;
        }
        const char e = text[i + 1];
        switch (e) {
            case '"':
            case '\\':
            case '/':
                value.push_back(e);
                i += 2;
                continue;
            case 'b':
                value.push_back('\b');
                i += 2;
                continue;
            case 'f':
                value.push_back('\f');
                i += 2;
                continue;
            case 'n':
                value.push_back('\n');
                i += 2;
                continue;
            case 'r':
                value.push_back('\r');
                i += 2;
                continue;
            case 't':
                value.push_back('\t');
                i += 2;
                continue;
            case 'u': {
                const long high = Hex4(text, i + 2);
                if (high < 0) {
                    break;
                }
                std::uint32_t code = static_cast<std::uint32_t>(high);
                std::size_t used = 6;
                if (code >= 0xD800 && code <= 0xDBFF && i + 7 < text.size() && text[i + 6] == '\\' &&
                    text[i + 7] == 'u') {
                    const long low = Hex4(text, i + 8);
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<std::uint32_t>(low) - 0xDC00);
                        used = 12;
                    }
                }
                AppendUtf8(value, code);
                i += used;
                continue;
            }
            default:
                break;
        }
        // Not an escape: both characters stay.
        value.push_back(c);
        value.push_back(e);
        i += 2;
    }
    return false;
}

// Whether a colon comes after a position before any comma or closing brace.
// The reader asks at rising positions, so the last answer's stop is kept:
// the whole text is scanned once, however many strings it holds.
class KeyLookahead {
  public:
    explicit KeyLookahead(std::string_view text) : m_Text(text) {}

    bool IsKeyAhead(std::size_t from) {
        // A stop at or after `from` is still the first one after it, as long as calls never go
        // backwards. In {"a":"b"} the call after "a" stops at the colon, so it is a key; the call
        // after "b" lies past that stop, scans again and finds the brace, so it is a value.
        if (m_Stop < from || !m_Scanned) {
            m_Stop = from;
            while (m_Stop < m_Text.size() && m_Text[m_Stop] != ':' && m_Text[m_Stop] != ',' && m_Text[m_Stop] != '}') {
                ++m_Stop;
            }
            m_Scanned = true;
        }
        return m_Stop < m_Text.size() && m_Text[m_Stop] == ':';
    }

  private:
    std::string_view m_Text;
    std::size_t m_Stop = 0;
    bool m_Scanned = false;
};

// Whether the word `word` stands at `at` as a whole word.
bool WordAt(std::string_view text, std::size_t at, std::string_view word) {
    // Near the end of the text substr returns a shorter piece, which cannot equal the word, so the
    // index that follows stays in range. The end of the text also ends a word; "trueish" fails
    // because 'i' does not.
    return text.substr(at, word.size()) == word && (at + word.size() == text.size() || EndsWord(text[at + word.size()]));
}

// Holds the nodes while the text is being read. Links are indexes rather than pointers because
// adding a node may move the whole list; for the same reason a reference from At must not be used
// after NewTop or NewChild.
class Arena {
  public:
    struct Node {
        JSON_NODE_TYPE value;  // children stay empty here
        int parent = -1;
        std::vector<int> children;
        std::size_t depth = 1;
        // Set on the child made when '[' is read, before it is known whether the array has any
        // element.
        bool openedByBracket = false;
        // Set once the node has received a value or become an array. A name alone does not set it.
        bool assigned = false;
    };

    bool failed = false;
    std::vector<Node> nodes;
    std::vector<int> topLevel;

    int NewTop() { return Add(-1); }
    int NewChild(int parent) { return Add(parent); }
    int Parent(int index) const { return index < 0 ? -1 : nodes[static_cast<std::size_t>(index)].parent; }
    Node& At(int index) { return nodes[static_cast<std::size_t>(index)]; }

    // Only unlinks the node from its parent or the top level. It stays in `nodes`, so the indexes
    // and ids of the others do not shift, and it still counts towards the node limit.
    void Drop(int index) {
        const int parent = Parent(index);
        auto& list = parent < 0 ? topLevel : At(parent).children;
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (*it == index) {
                list.erase(it);
                return;
            }
        }
    }

    // Copies the node and then its children recursively, in text order. The recursion cannot go
    // deeper than the depth limit enforced in Add.
    JSON_NODE_TYPE Build(int index) {
        Node& node = At(index);
        JSON_NODE_TYPE out = node.value;
        out.children.reserve(node.children.size());
        for (int child : node.children) {
            out.children.push_back(Build(child));
        }
        return out;
    }

  private:
    int Add(int parent) {
        const std::size_t depth = parent < 0 ? 1 : At(parent).depth + 1;
        // Once set, `failed` stays set and ends the loop in Parse. Callers get -1 and must not
        // pass it to At.
        if (depth > JSON_Reader::kMaxDepth || nodes.size() >= JSON_Reader::kMaxNodes) {
            failed = true;
            return -1;
        }
        Node node;
        // A node counts as an object until a value or '[' changes its kind, so one that only
        // receives children needs no further marking.
        node.value.kind = JSON_KIND_OBJECT;
        // Ids are the index plus one, which leaves 0 free to mean "no parent" at the top level.
        node.value.id = static_cast<std::uint32_t>(nodes.size() + 1);
        node.value.parent_id = parent < 0 ? 0 : At(parent).value.id;
        node.parent = parent;
        node.depth = depth;
        nodes.push_back(std::move(node));
        const int index = static_cast<int>(nodes.size() - 1);
        (parent < 0 ? topLevel : At(parent).children).push_back(index);
        return index;
    }
};

}  // namespace

// A lenient reader that walks the text once, with `current` as the node being filled and -1 when
// outside any. For {"a":{"b":1}} the first brace makes a top-level node that is then named a, the
// second makes its child b, and each closing brace steps back up. Returns false only when the
// size, depth or node limit is exceeded, leaving `nodes` untouched; text that breaks off early
// gives what was read so far. Results are appended to whatever `nodes` already holds.
bool JSON_Reader::Parse(std::string_view text, std::vector<JSON_NODE_TYPE>& nodes) {
    if (text.size() > kMaxTextBytes) {
        return false;
    }
    Arena arena;
    KeyLookahead lookahead(text);
    int current = -1;
    std::size_t i = 0;
    const std::size_t n = text.size();
    // Each turn must move i forward or set `failed`, otherwise the loop would not end.
    while (i < n && !arena.failed) {
        const char c = text[i];
        if (IsBlank(c)) {
            ++i;
            continue;
        }
        switch (c) {
            case '{': {
                // A named node, or an unnamed array element, becomes the object and its first
                // member goes below it. An unnamed top-level node cannot hold members, so another
                // top-level node is started instead.
                if (current >= 0 && (!arena.At(current).value.name.empty() || arena.Parent(current) >= 0)) {
                    current = arena.NewChild(current);
                } else {
                    current = arena.NewTop();
                }
                ++i;
                break;
            }
            case '[': {
                if (current < 0) {
                    current = arena.NewTop();
                    if (current < 0) {
                        break;
                    }
                }
                // The array is the current node itself, and its elements become its children. In
                // "a":[1,2] node a turns into the array, the bracket makes the child for 1 and the
                // comma the one for 2.
                arena.At(current).value.kind = JSON_KIND_ARRAY;
                // Keeps an inner empty array: in [[]] the inner one is marked here, so the outer
                // ']' does not drop it as an unused element.
                arena.At(current).assigned = true;
                current = arena.NewChild(current);
                if (current >= 0) {
                    arena.At(current).openedByBracket = true;
                }
                ++i;
                break;
            }
            case '}':
            case ']': {
                if (current >= 0) {
                    Arena::Node& node = arena.At(current);
                    const int parent = node.parent;
                    // The child made at '[' is removed only if nothing was put into it. [""] and
                    // [{}] both keep their element, the first through `assigned`, the second
                    // through a child.
                    if (c == ']' && node.openedByBracket && !node.assigned && node.value.name.empty() &&
                        node.children.empty()) {
                        arena.Drop(current);  // "[]": no element
                    }
                    current = parent;
                }
                ++i;
                break;
            }
            case ',': {
                if (current >= 0) {
                    const int parent = arena.Parent(current);
                    // The next member or element is a sibling, created empty before its name or
                    // value is seen.
                    current = parent >= 0 ? arena.NewChild(parent) : arena.NewTop();
                }
                ++i;
                break;
            }
            case '"': {
                std::string value;
                std::size_t close = 0;
                if (!ReadString(text, i, value, close)) {
                    // An unfinished string ends the reading; nodes filled before it are still
                    // returned.
                    i = n;
                    break;
                }
                if (current >= 0) {
                    JSON_NODE_TYPE& node = arena.At(current).value;
                    // A string followed by a colon names the node, any other string is its value.
                    // The reference to the node stays usable because the lookahead adds no nodes.
                    if (lookahead.IsKeyAhead(close + 1)) {
                        node.name = std::move(value);
                    } else {
                        node.string_value = std::move(value);
                        node.kind = JSON_KIND_STRING;
                        arena.At(current).assigned = true;
                    }
                }
                i = close + 1;
                break;
            }
            case '-':
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8':
            case '9': {
                const bool negative = c == '-';
                std::size_t end = negative ? i + 1 : i;
                std::uint64_t magnitude = 0;
                bool saturated = false;
                const std::size_t digitsStart = end;
                while (end < n && IsDigit(text[end])) {
                    const auto digit = static_cast<std::uint64_t>(text[end] - '0');
                    // Tests for overflow before multiplying. With 1844674407370955161 read so far,
                    // a next digit 5 still fits and gives the largest 64-bit value, while 6 does
                    // not. After that the flag decides the result, not the magnitude.
                    if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
                        saturated = true;
                    } else {
                        magnitude = magnitude * 10 + digit;
                    }
                    ++end;
                }
                if (end == digitsStart) {
                    ++i;  // a lone minus sign
                    break;
                }
                bool fraction = false;
                // The point belongs to the number only if a digit follows it. In "1.," the number
                // is 1 and the point is skipped later as an unknown character.
                if (end + 1 < n && text[end] == '.' && IsDigit(text[end + 1])) {
                    fraction = true;
                    end += 1;
                    while (end < n && IsDigit(text[end])) {
                        ++end;
                    }
                }
                if (end < n && (text[end] == 'e' || text[end] == 'E')) {
                    std::size_t exponent = end + 1;
                    if (exponent < n && (text[exponent] == '+' || text[exponent] == '-')) {
                        ++exponent;
                    }
                    // Likewise an 'e' counts only with at least one digit after it and its
                    // optional sign; otherwise `end` stays in front of it.
                    if (exponent < n && IsDigit(text[exponent])) {
                        fraction = true;
                        end = exponent;
                        while (end < n && IsDigit(text[end])) {
                            ++end;
                        }
                    }
                }
                if (end >= n) {
                    i = n;  // a number that ends the text is not stored
                    break;
                }
                if (current >= 0) {
                    Arena::Node& holder = arena.At(current);
                    JSON_NODE_TYPE& node = holder.value;
                    holder.assigned = true;
                    if (fraction) {
                        // The integer field cannot hold a fraction or exponent, so the exact
                        // source text is kept. The writer will therefore put such a value in
                        // quotes.
                        node.string_value = std::string(text.substr(i, end - i));
                        node.kind = JSON_KIND_STRING;
                    } else if (!negative || magnitude == 0) {
                        // The unsigned value is stored bit for bit in the signed field;
                        // 18446744073709551615 is held as -1, and the writer casts it back. Minus
                        // zero also comes here.
                        node.integer_value = static_cast<std::int64_t>(saturated ? UINT64_MAX : magnitude);
                        node.kind = JSON_KIND_UNSIGNED;
                    } else {
                        constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;
                        // Magnitudes from 2^63 upwards give the smallest signed value directly,
                        // since negating them in the signed type is not possible. Smaller ones are
                        // negated as usual.
                        node.integer_value = saturated || magnitude >= kMinMagnitude
                                                 ? std::numeric_limits<std::int64_t>::min()
                                                 : -static_cast<std::int64_t>(magnitude);
                        node.kind = JSON_KIND_SIGNED;
                    }
                }
                i = end;
                break;
            }
            default: {
                // A whole word "true", "false" or "null"; anything else is
                // skipped one character at a time.
                const bool yes = WordAt(text, i, "true");
                const bool no = !yes && WordAt(text, i, "false");
                const bool null = !yes && !no && WordAt(text, i, "null");
                // Colons also pass through here and are skipped; keys were already told apart by
                // the lookahead.
                if (!yes && !no && !null) {
                    ++i;
                    break;
                }
                if (current >= 0) {
                    Arena::Node& holder = arena.At(current);
                    holder.assigned = true;
                    holder.value.kind = null ? JSON_KIND_NULL : JSON_KIND_BOOL;
                    holder.value.integer_value = no ? 0 : 1;
                }
                i += yes || null ? 4 : 5;
                break;
            }
        }
    }
    if (arena.failed) {
        return false;
    }
    nodes.reserve(nodes.size() + arena.topLevel.size());
    for (int top : arena.topLevel) {
        nodes.push_back(arena.Build(top));
    }
    return true;
}

// ---------------------------------------------------------------------------
// Writer

namespace {

// Escapes what JSON does not allow to stand in a string. Bytes from 0x80 up are copied unchanged,
// so UTF-8 text is passed through as it is.
void AppendEscaped(std::string& out, const std::string& text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "\\u00";
                    out.push_back(kDigits[(static_cast<unsigned char>(c) >> 4) & 0x0F]);
                    out.push_back(kDigits[static_cast<unsigned char>(c) & 0x0F]);
                } else {
                    out.push_back(c);
                }
        }
    }
}

}  // namespace

void JSON_Writer::WriteKey(const std::string& name, std::string& out) {
    out.push_back('"');
    AppendEscaped(out, name);
    out += "\":";
}

// Writes the node as "name":value, or just the value if it has no name, calling itself for
// children.
std::string JSON_Writer::WriteNode(const JSON_NODE_TYPE& node) {
    std::string out;
    if (!node.name.empty()) {
        WriteKey(node.name, out);
    }
    switch (node.kind) {
        case JSON_KIND_STRING:
            out.push_back('"');
            AppendEscaped(out, node.string_value);
            out.push_back('"');
            break;
        case JSON_KIND_UNSIGNED:
            out += std::to_string(static_cast<std::uint64_t>(node.integer_value));
            break;
        case JSON_KIND_SIGNED:
            out += std::to_string(node.integer_value);
            break;
        case JSON_KIND_BOOL:
            out += (node.integer_value & 0xFF) == 1 ? "true" : "false";
            break;
        case JSON_KIND_NULL:
            out += "null";
            break;
        case JSON_KIND_OBJECT: {
            // An unnamed object leaves out its braces because the caller supplies them:
            // WriteDocument for the whole text, the array case for an element.
            const bool named = !node.name.empty();
            if (named) {
                out.push_back('{');
            }
            for (std::size_t k = 0; k < node.children.size(); ++k) {
                if (k != 0) {
                    out += ", ";
                }
                out += WriteNode(node.children[k]);
            }
            if (named) {
                out.push_back('}');
            }
            break;
        }
        case JSON_KIND_ARRAY:
            out.push_back('[');
            for (std::size_t k = 0; k < node.children.size(); ++k) {
                if (k != 0) {
                    out += ", ";
                }
                const JSON_NODE_TYPE& element = node.children[k];
                // For [{"b":1}] the element is an unnamed object, so the recursive call gives
                // "b":1 and the braces are added here.
                if (element.kind == JSON_KIND_OBJECT) {
                    out.push_back('{');
                    out += WriteNode(element);
                    out.push_back('}');
                } else {
                    out += WriteNode(element);
                }
            }
            out.push_back(']');
            break;
        default:
            break;
    }
    return out;
}

// Builds the text separately and replaces `text` only at the end. An empty list gives {}.
bool JSON_Writer::WriteDocument(const std::vector<JSON_NODE_TYPE>& nodes, std::string& text) {
    std::string out(1, '{');
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        if (k != 0) {
            out += ", ";
        }
        out += WriteNode(nodes[k]);
    }
    out.push_back('}');
    text = std::move(out);
    return true;
}

// ---------------------------------------------------------------------------
// Search

bool JSON_Data_Search::Find(const std::vector<JSON_NODE_TYPE>& nodes, const std::string& name,
                            JSON_NODE_TYPE& node) {
    // Depth first, each node before its children, without recursion.
    std::vector<const JSON_NODE_TYPE*> pending;
    // The stack hands out the last entry first, so nodes are pushed in reverse to be visited in
    // document order. It holds pointers into the tree, which must not change during the search.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        pending.push_back(&*it);
    }
    while (!pending.empty()) {
        const JSON_NODE_TYPE* next = pending.back();
        pending.pop_back();
        // The first match wins at whatever depth: in {"a":{"x":1},"x":2} a search for x finds 1.
        // The result is a copy with all its children, and `node` is left alone when nothing
        // matches.
        if (next->name == name) {
            node = *next;
            return true;
        }
        for (auto it = next->children.rbegin(); it != next->children.rend(); ++it) {
            pending.push_back(&*it);
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Document

bool JSON_DATA::Read(std::string_view text) {
    // Parsed into a local list first, so a failed read keeps the previous document, and a
    // successful one replaces it instead of adding to it.
    std::vector<JSON_NODE_TYPE> nodes;
    JSON_Reader reader;
    if (!reader.Parse(text, nodes)) {
        return false;
    }
    m_Nodes = std::move(nodes);
    return true;
}

bool JSON_DATA::Write(std::string& text) {
    JSON_Writer writer;
    return writer.WriteDocument(m_Nodes, text);
}

// A name that is not found gives an empty text, the same as an empty string value. GetInt and
// GetBool treat both as absent.
std::string JSON_DATA::GetValueText(const std::string& name) {
    JSON_NODE_TYPE node;
    JSON_Data_Search search;
    if (!search.Find(m_Nodes, name, node)) {
        return {};
    }
    switch (node.kind) {
        case JSON_KIND_UNSIGNED:
        case JSON_KIND_SIGNED:
            return std::to_string(node.integer_value);
        case JSON_KIND_BOOL:
            return (node.integer_value & 0xFF) == 1 ? "true" : "false";
        default:
            return node.string_value;
    }
}

// Reads optional white space, a sign and then digits, stopping at the first other character:
// "12abc" gives 12, and text without leading digits gives 0 and still returns true. False means
// the value was absent or empty, and `value` is then unchanged.
bool JSON_DATA::GetInt(const std::string& name, int& value) {
    const std::string text = GetValueText(name);
    if (text.empty()) {
        return false;
    }
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long magnitude = 0;
    while (i < text.size() && IsDigit(text[i])) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // Capping after each digit keeps the next multiplication within long long, however long
        // the text is. The cap is one above INT_MAX so that the smallest int can still be reached
        // with a minus sign.
        if (magnitude > static_cast<long long>(INT_MAX) + 1) {
            magnitude = static_cast<long long>(INT_MAX) + 1;
        }
        ++i;
    }
    long long result = negative ? -magnitude : magnitude;
    // Only a positive result can be one too large: "3000000000" is capped at 2147483648 and
    // becomes 2147483647 here with a 32-bit int.
    if (result > INT_MAX) {
        result = INT_MAX;
    }
    value = static_cast<int>(result);
    return true;
}

// Ignores ASCII case. Any non-empty text other than "true" gives false in `value`, including the
// number 1, while the method itself returns true because a value was found.
bool JSON_DATA::GetBool(const std::string& name, bool& value) {
    std::string text = GetValueText(name);
    if (text.empty()) {
        return false;
    }
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    value = text == "true";
    return true;
}

// ---------------------------------------------------------------------------
// Device description

bool write_device_json(const Rvo::DeviceInfo& device, std::uint32_t& size, char* buffer, std::int32_t& error) {
    // On entry `size` is the capacity of `buffer`. On success it becomes the text length without
    // the closing zero; if the buffer is null or too small, `error` is 2 and `size` is the
    // capacity needed. A caller can thus ask for the size first and call again.
    JSON_NODE_CONSTRUCT_HELPER make;
    JSON_DATA document;
    auto& nodes = document.m_Nodes;
    nodes.push_back(make.MakeInteger("deviceHandle", device.deviceHandle));
    nodes.push_back(make.MakeString("description", device.description));
    nodes.push_back(make.MakeString("serialNumber", device.serialNumber));
    nodes.push_back(make.MakeString("adbSerialNumber", device.adbSerialNumber));
    nodes.push_back(make.MakeString("location", device.location));
    // An empty list is left out altogether rather than written as an empty array; the same holds
    // for the protocols below.
    if (!device.services.empty()) {
        JSON_NODE_TYPE services = make.MakeEmpty("services", JSON_KIND_ARRAY);
        for (const std::string& service : device.services) {
            services.AddChild(make.MakeString("", service));
        }
        nodes.push_back(std::move(services));
    }
    if (!device.protocols.empty()) {
        JSON_NODE_TYPE protocols = make.MakeEmpty("protocols", JSON_KIND_ARRAY);
        for (const Rvo::ProtocolInfo& protocol : device.protocols) {
            // The element is filled completely before it is added, because AddChild stores a copy.
            JSON_NODE_TYPE element = make.MakeEmpty("", JSON_KIND_OBJECT);
            element.AddChild(make.MakeInteger("protocolHandle", protocol.protocolHandle));
            element.AddChild(make.MakeInteger("deviceHandle", protocol.deviceHandle));
            element.AddChild(make.MakeString("description", protocol.description));
            element.AddChild(make.MakeString("protocolType", Wenk::protocol_type_text(protocol.protocolType)));
            element.AddChild(
                make.MakeString("connectionType", Wenk::connection_type_text(protocol.connectionType)));
            element.AddChild(
                make.MakeString("connectionStatus", Wenk::share_status_text(protocol.connectionStatus)));
            element.AddChild(make.MakeString("shareStatus", Wenk::share_status_text(protocol.shareStatus)));
            element.AddChild(make.MakeString("protocolState", Wenk::protocol_state_text(protocol.protocolState)));
            protocols.AddChild(element);
        }
        nodes.push_back(std::move(protocols));
    }
    std::string text;
    if (!document.Write(text)) {
        error = 1;
        return false;
    }
    const std::size_t length = text.size();
    // The extra byte is for the closing zero: a text of 10 characters needs a size of at least 11.
    if (static_cast<std::size_t>(size) >= length + 1 && buffer != nullptr) {
        std::memset(buffer, 0, length + 1);
        std::memcpy(buffer, text.data(), length);
        size = static_cast<std::uint32_t>(length);
        error = 0;
        return true;
    }
    error = 2;
    // Counts the closing zero, unlike the length reported on success.
    size = static_cast<std::uint32_t>(length + 1);
    return false;
}
