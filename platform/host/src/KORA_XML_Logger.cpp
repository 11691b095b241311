#include "KORA_XML_Logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

#include "KORA_LogFiles.h"

namespace {

using Args = std::vector<std::string>;

// --- texts ------------------------------------------------------------------

// Room for any double or int text below.
using NumberText = std::array<char, 32>;

// The text of a double in `text`; its length.
size_t FormatDouble(double value, NumberText& text) {
    // Not-a-number and the infinities in the XML Schema forms, which the
    // host's number rules and strtod read back (a NaN's sign means nothing).
    const auto put = [&](std::string_view form) {
        memcpy(text.data(), form.data(), form.size());
        return form.size();
    };
    if (std::isnan(value)) {
        return put("NaN");
    }
    if (std::isinf(value)) {
        return put(value > 0 ? "INF" : "-INF");
    }
    // "%.10g" in the C locale, whatever locale the process has set.
    const auto result =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::general, 10);
    return static_cast<size_t>(result.ptr - text.data());
}

std::string FormatDouble(double value) {
    NumberText text;
    return std::string(text.data(), FormatDouble(value, text));
}

// An int in decimal (as std::to_string writes it); its length.
size_t FormatInt(int value, NumberText& text) {
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    return static_cast<size_t>(result.ptr - text.data());
}

const char* FormatBool(bool value) {
    return value ? "true" : "false";
}

// What the log's texts are written into: a buffer that doubles when it is
// full, so that a piece costs one check of the room and one copy.
class TextBuffer {
  public:
    TextBuffer() = default;
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    // Room for `n` more bytes.
    void Reserve(size_t n) {
        if (static_cast<size_t>(m_Limit - m_End) < n) {
            Grow(n);
        }
    }
    TextBuffer& operator+=(char c) {
        Reserve(1);
        *m_End++ = c;
        return *this;
    }
    TextBuffer& operator+=(std::string_view text) {
        Reserve(text.size());
        if (!text.empty()) {
            memcpy(m_End, text.data(), text.size());
            m_End += text.size();
        }
        return *this;
    }
    void Fill(size_t n, char c) {
        Reserve(n);
        memset(m_End, c, n);
        m_End += n;
    }
    // After a Reserve that makes room for it.
    void PutReserved(char c) { *m_End++ = c; }

    size_t Size() const { return static_cast<size_t>(m_End - m_Data.get()); }
    std::string Text() const { return std::string(m_Data.get(), Size()); }

  private:
    void Grow(size_t n) {
        const size_t size = Size();
        const size_t capacity =
            std::max({2 * static_cast<size_t>(m_Limit - m_Data.get()), size + n, size_t{256}});
        auto data = std::make_unique_for_overwrite<char[]>(capacity);
        if (size > 0) {
            memcpy(data.get(), m_Data.get(), size);
        }
        m_Data = std::move(data);
        m_End = m_Data.get() + size;
        m_Limit = m_Data.get() + capacity;
    }
    std::unique_ptr<char[]> m_Data;
    char* m_End = nullptr;
    char* m_Limit = nullptr;
};

void AppendUtf8(TextBuffer& out, uint32_t cp) {
    out.Reserve(4);
    if (cp < 0x80) {
        out.PutReserved(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.PutReserved(static_cast<char>(0xC0 | (cp >> 6)));
        out.PutReserved(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.PutReserved(static_cast<char>(0xE0 | (cp >> 12)));
        out.PutReserved(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.PutReserved(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.PutReserved(static_cast<char>(0xF0 | (cp >> 18)));
        out.PutReserved(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.PutReserved(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.PutReserved(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

constexpr uint32_t kReplacement = 0xFFFD;

// Windows-1252 bytes 0x80..0x9F (0 where the code page defines none).
constexpr uint32_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Length of the well-formed UTF-8 sequence at s[i] (0 when there is none) and its code point.
size_t DecodeUtf8(std::string_view s, size_t i, uint32_t& cp) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    const size_t left = s.size() - i;
    const auto cont = [&](size_t k) { return (byte(k) & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF && left >= 2 && cont(i + 1)) {
        cp = (c & 0x1Fu) << 6 | (byte(i + 1) & 0x3Fu);
        return 2;
    }
    if (c >= 0xE0 && c <= 0xEF && left >= 3 && cont(i + 1) && cont(i + 2)) {
        const unsigned char c1 = byte(i + 1);
        if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F)) {
            return 0;  // overlong or a surrogate
        }
        cp = (c & 0x0Fu) << 12 | (c1 & 0x3Fu) << 6 | (byte(i + 2) & 0x3Fu);
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4 && left >= 4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
        const unsigned char c1 = byte(i + 1);
        if ((c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 > 0x8F)) {
            return 0;  // overlong or beyond U+10FFFF
        }
        cp = (c & 0x07u) << 18 | (c1 & 0x3Fu) << 12 | (byte(i + 2) & 0x3Fu) << 6 | (byte(i + 3) & 0x3Fu);
        return 4;
    }
    return 0;
}

// The bytes an attribute value holds as they are: printable ASCII other than
// the markup characters.
constexpr std::array<bool, 256> kPlainBytes = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c) {
        plain[static_cast<size_t>(c)] = c != '&' && c != '<' && c != '>' && c != '"' && c != '\'';
    }
    return plain;
}();

// An attribute value: well-formed UTF-8 is kept, a byte that starts no UTF-8
// sequence is read as Windows-1252 (the code page of the instruments' and
// Windows texts), characters XML cannot hold become U+FFFD, and the markup
// characters and white space that attribute normalisation would eat are
// written as references.
void AppendAttributeText(TextBuffer& out, std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        // A run of bytes that are written as they are, at once.
        size_t plain = i;
        while (plain < text.size() && kPlainBytes[static_cast<unsigned char>(text[plain])]) {
            ++plain;
        }
        if (plain > i) {
            out += text.substr(i, plain - i);
            i = plain;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
                case '&':
                    out += "&amp;";
                    break;
                case '<':
                    out += "&lt;";
                    break;
                case '>':
                    out += "&gt;";
                    break;
                case '"':
                    out += "&quot;";
                    break;
                case '\'':
                    out += "&apos;";
                    break;
                case '\t':
                    out += "&#9;";
                    break;
                case '\n':
                    out += "&#10;";
                    break;
                case '\r':
                    out += "&#13;";
                    break;
                default:
                    AppendUtf8(out, kReplacement);  // the other control characters
            }
            ++i;
            continue;
        }
        uint32_t cp = 0;
        const size_t n = DecodeUtf8(text, i, cp);
        if (n > 0) {
            AppendUtf8(out, (cp == 0xFFFE || cp == 0xFFFF) ? kReplacement : cp);
            i += n;
            continue;
        }
        if (c < 0xA0) {
            const uint32_t mapped = kCp1252High[c - 0x80];
            AppendUtf8(out, mapped ? mapped : kReplacement);
        } else {
            AppendUtf8(out, c);  // Windows-1252 equals Latin-1 here
        }
        ++i;
    }
}

const std::string& VerdictText(const std::string& verdict) {
    static const std::string pass = "PASS", fail = "FAIL", error = "ERROR";
    if (verdict == pass) {
        return pass;
    }
    if (verdict == fail) {
        return fail;
    }
    return error;
}

// --- the result model -------------------------------------------------------
//
// A record keeps its items as plain values: numbers as numbers (their texts
// are made when the record is written out), and the item's texts (name, unit,
// text value, text limits) in one text store of the record. An item is then
// a plain value, copied as bytes, and a call costs no allocation of its own.

// A text in a record's store: `size` bytes from `at`.
struct TextRef {
    size_t at = 0;
    size_t size = 0;
};

enum class ValueType : uint8_t { Int, Double, Text };
enum class BoundKind : uint8_t { None, Number, Text };

// A low or high limit: none, a double or a text.
struct Bound {
    BoundKind kind = BoundKind::None;
    double number = 0.0;
    TextRef text;
};

struct Item {
    TextRef name;
    TextRef unit;
    TextRef text;         // the value of a text item
    double number = 0.0;  // the value of a double item
    int integer = 0;      // the value of an int item
    int scale = 0;
    int radix = 10;
    ValueType type = ValueType::Int;
    bool result = false;
    bool valid = true;
    int8_t verdict = -1;  // -1 none, 0 FAIL, 1 PASS
    Bound low;
    Bound high;
};

// A data set: the items [first, first + count) of its test. Data sets do not
// nest and an ended one gets nothing more, so the items of each are the ones
// added one after the other while it was open.
struct DataSet {
    TextRef name;
    int handle = 0;
    int verdict = -1;  // -1 none, 0 FAIL, 1 PASS: the AND of the verdict calls made inside it
    bool valid = true;
    size_t first = 0;
    size_t count = 0;
};

// A verdict call: the AND with what the record (or data set) holds already.
void Judge(int& verdict, bool passed) {
    verdict = (verdict != 0 && passed) ? 1 : 0;
}

struct Test {
    std::string name;
    int id = 0;
    std::string description;
    int verdict = -1;  // -1 NONE
    bool valid = true;
    // The items in the order they were added, the data sets in the order
    // they were begun (each written before the item at its `first`), and the
    // store of their texts.
    std::vector<Item> items;
    std::vector<DataSet> sets;
    std::string texts;

    TextRef Keep(const std::string& text) {
        if (text.empty()) {
            return {};
        }
        if (texts.capacity() == 0) {
            texts.reserve(firstTexts);
        }
        const TextRef ref{texts.size(), text.size()};
        texts += text;
        return ref;
    }
    std::string_view Text(TextRef ref) const { return std::string_view(texts).substr(ref.at, ref.size); }

    Item& AddItem(const Item& item) {
        if (items.capacity() == 0) {
            items.reserve(firstItems);
        }
        items.push_back(item);
        return items.back();
    }

    DataSet& AddSet(const DataSet& set) {
        if (sets.capacity() == 0) {
            sets.reserve(firstSets);
        }
        sets.push_back(set);
        return sets.back();
    }

    // Nothing more is added: room it took and left for the most part is given back.
    void Closed() {
        if (items.capacity() > 2 * items.size()) {
            // A copy of its size (items are plain values) rather than
            // shrink_to_fit, whose move iterators make this library define a
            // loader-unique symbol; that changes which plug-in dependencies
            // the loader keeps when a plug-in is unloaded.
            std::vector<Item>(items.begin(), items.end()).swap(items);
        }
        if (texts.capacity() > 2 * texts.size()) {
            texts.shrink_to_fit();
        }
    }

    // Its records are written out: only the verdict still counts.
    void DropRecords() {
        std::vector<Item>().swap(items);
        std::vector<DataSet>().swap(sets);
        std::string().swap(texts);
    }

    // The room taken at the first item, text and data set: what the last
    // record of the same name held (a report writes the records of a name
    // alike, step after step), else what the record before this one held,
    // within bounds.
    size_t firstItems = kMinItems;
    size_t firstTexts = kMinTexts;
    size_t firstSets = kMinSets;
    static constexpr size_t kMinItems = 16, kMaxItems = 256;
    static constexpr size_t kMinTexts = 512, kMaxTexts = 16384;
    static constexpr size_t kMinSets = 4, kMaxSets = 64;
};

// What a closed record of a name held, for the next record of that name.
struct RoomHint {
    std::string name;
    size_t items = Test::kMinItems;
    size_t texts = Test::kMinTexts;
    size_t sets = Test::kMinSets;
};

struct SequenceTest {
    std::string name;
    int index = 0;
    bool ended = false;
    std::string verdict;
    std::vector<std::unique_ptr<Test>> tests;
};

struct TopNode {
    std::unique_ptr<Test> test;  // a record outside any sequence test
    std::unique_ptr<SequenceTest> sequence;
    // Once finished, a node is written to text once; the text is kept and its
    // records are dropped (only their verdicts still count).
    bool committed = false;
    std::string text;
};

// A small indenting writer of elements and attributes onto the end of a
// text. A writer at a depth above 0 writes a fragment (no XML declaration)
// indented for that depth.
class XmlWriter {
  public:
    explicit XmlWriter(TextBuffer& out, size_t depth = 0) : m_Out(out), m_Depth(depth) {
        if (depth == 0) {
            m_Out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        }
    }
    XmlWriter(const XmlWriter&) = delete;
    XmlWriter& operator=(const XmlWriter&) = delete;

    void Open(std::string_view element) {
        CloseStartTag();
        Indent();
        m_Out += '<';
        m_Out += element;
        m_Stack.push_back(element);
        m_StartOpen = true;
    }
    // A text, escaped.
    void Attribute(std::string_view name, std::string_view value) {
        Append(' ', name, "=\"");
        AppendAttributeText(m_Out, value);
        m_Out += '"';
    }
    // A text that needs no escaping: a number, or a word of this writer's.
    void PlainAttribute(std::string_view name, std::string_view value) {
        Append(' ', name, "=\"", value, "\"");
    }
    void Attribute(std::string_view name, int value) {
        NumberText text;
        PlainAttribute(name, std::string_view(text.data(), FormatInt(value, text)));
    }
    void Attribute(std::string_view name, double value) {
        NumberText text;
        PlainAttribute(name, std::string_view(text.data(), FormatDouble(value, text)));
    }
    void Close() {
        const std::string_view element = m_Stack.back();
        m_Stack.pop_back();
        if (m_StartOpen) {
            m_Out += "/>\n";
            m_StartOpen = false;
            return;
        }
        Indent();
        m_Out += "</";
        m_Out += element;
        m_Out += ">\n";
    }
    // Ends every element that is open.
    void Finish() {
        while (!m_Stack.empty()) {
            Close();
        }
    }
    // Ends the start tag of the open element; the elements stay open (their
    // end tags are the caller's).
    void FinishOpen() {
        CloseStartTag();
        m_Stack.clear();
    }

  private:
    template <class... Pieces>
    void Append(char first, Pieces... pieces) {
        m_Out += first;
        ((m_Out += std::string_view(pieces)), ...);
    }

    void CloseStartTag() {
        if (m_StartOpen) {
            m_Out += ">\n";
            m_StartOpen = false;
        }
    }
    void Indent() { m_Out.Fill(2 * (m_Depth + m_Stack.size()), ' '); }
    TextBuffer& m_Out;
    size_t m_Depth;
    std::vector<std::string_view> m_Stack;
    bool m_StartOpen = false;
};

const char* VerdictWord(int verdict) {
    return verdict ? "PASS" : "FAIL";
}

void WriteBound(XmlWriter& w, std::string_view name, const Bound& bound, const Test& test) {
    if (bound.kind == BoundKind::Number) {
        w.Attribute(name, bound.number);
    } else if (bound.kind == BoundKind::Text) {
        w.Attribute(name, test.Text(bound.text));
    }
}

void WriteItem(XmlWriter& w, const Item& item, const Test& test) {
    w.Open(item.result ? "Result" : "Parameter");
    w.Attribute("name", test.Text(item.name));
    switch (item.type) {
        case ValueType::Int:
            w.PlainAttribute("type", "int");
            w.Attribute("value", item.integer);
            break;
        case ValueType::Double:
            w.PlainAttribute("type", "double");
            w.Attribute("value", item.number);
            break;
        case ValueType::Text:
            w.PlainAttribute("type", "text");
            w.Attribute("value", test.Text(item.text));
            break;
    }
    if (item.unit.size > 0) {
        w.Attribute("unit", test.Text(item.unit));
    }
    w.Attribute("scale", item.scale);
    w.Attribute("radix", item.radix);
    if (item.result) {
        w.PlainAttribute("valid", FormatBool(item.valid));
        WriteBound(w, "low", item.low, test);
        WriteBound(w, "high", item.high, test);
        if (item.verdict >= 0) {
            w.PlainAttribute("verdict", VerdictWord(item.verdict));
        }
    }
    w.Close();
}

void WriteTest(XmlWriter& w, const Test& test) {
    w.Open("Test");
    w.Attribute("name", test.name);
    w.Attribute("id", test.id);
    if (!test.description.empty()) {
        w.Attribute("description", test.description);
    }
    w.PlainAttribute("verdict", test.verdict < 0 ? "NONE" : VerdictWord(test.verdict));
    w.PlainAttribute("valid", FormatBool(test.valid));
    size_t next = 0;  // the next data set
    for (size_t i = 0; i < test.items.size() || next < test.sets.size();) {
        if (next < test.sets.size() && test.sets[next].first <= i) {
            const DataSet& set = test.sets[next++];
            w.Open("DataSet");
            w.Attribute("name", test.Text(set.name));
            w.Attribute("handle", set.handle);
            if (set.verdict >= 0) {
                w.PlainAttribute("verdict", VerdictWord(set.verdict));
                w.PlainAttribute("valid", FormatBool(set.valid));
            }
            for (size_t k = set.first; k < set.first + set.count; ++k) {
                WriteItem(w, test.items[k], test);
            }
            i = set.first + set.count;
            w.Close();
        } else {
            WriteItem(w, test.items[i++], test);
        }
    }
    w.Close();
}

void WriteNode(XmlWriter& w, const TopNode& node) {
    if (node.test) {
        WriteTest(w, *node.test);
        return;
    }
    const SequenceTest& sequence = *node.sequence;
    w.Open("SequenceTest");
    w.Attribute("name", sequence.name);
    w.Attribute("index", sequence.index);
    w.Attribute("verdict", sequence.ended ? std::string_view(sequence.verdict) : std::string_view("ERROR"));
    for (const auto& test : sequence.tests) {
        WriteTest(w, *test);
    }
    w.Close();
}

// The published result log of a run: two files that take turns. One has the
// final name; the other, under the temporary name, is brought up to date
// (only what was added since it was last written goes to it: the finished
// nodes it lacks, then the end of the log), flushed to disk, and the two
// names are exchanged in one rename. The file with the final name is never
// written to, so whatever ends the process, the name holds a whole log.
struct DiskFile {
    int fd = -1;
    kora_host::FileId id;
    bool known = false;  // the members below describe what the file holds
    std::string header;  // the declaration and the root's start tag
    size_t nodes = 0;    // finished nodes written
    off_t bodyEnd = 0;   // where the end of the log begins
    off_t size = 0;
};

struct ResultFile {
    std::string path;
    std::string temp;
    DiskFile files[2];
    int atTemp = 0;              // the file that has the temporary name
    bool published = false;      // the other file has the final name
    bool exchange = true;        // the file system exchanges two names in one rename
    std::string broken;          // why the files can no longer be written
    bool keepTemporary = false;  // it holds the final form that could not be published
};

void CloseFd(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

}  // namespace

// --- KORA_XML_LoggerCall ----------------------------------------------------

std::string KORA_XML_LoggerCall::ToString() const {
    std::string text = operation + "(";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0) {
            text += ',';
        }
        text += args[i];
    }
    return text + ")";
}

// --- KORA_XML_Logger --------------------------------------------------------

struct KORA_XML_Logger::Impl {
    mutable std::mutex mutex;
    bool recording = true;
    std::vector<KORA_XML_LoggerCall> calls;

    std::string station, uut, start;
    bool runVerdictSet = false;
    std::string runVerdict;
    bool interrupted = false;
    std::vector<TopNode> top;
    size_t committed = 0;  // the leading nodes of `top` that are committed
    std::vector<std::pair<std::string, std::string>> logFiles;
    std::unique_ptr<ResultFile> file;

    SequenceTest* openSequence = nullptr;
    Test* openTest = nullptr;
    long openDataSet = -1;  // index into openTest->sets
    long lastResult = -1;   // index into openTest->items
    bool hasDataSetName = false;
    std::string dataSetName;
    RoomHint lastRoom;  // what the record closed last held
    // What the records of the last few names held; the oldest name gives way.
    std::vector<RoomHint> rooms;
    size_t nextRoom = 0;
    static constexpr size_t kRoomNames = 32;
    int nextHandle = 1;
    int sequenceCount = 0;
    size_t recordCount = 0;

    // Keeps the call when recording is on; args() builds its argument texts
    // only then.
    template <class Args>
    void Record(const char* operation, Args&& args) {
        if (recording) {
            calls.push_back(KORA_XML_LoggerCall{operation, args()});
        }
    }

    RoomHint* RoomOf(const std::string& name) {
        for (RoomHint& room : rooms) {
            if (room.name == name) {
                return &room;
            }
        }
        return nullptr;
    }

    // The data set that is open, or null.
    DataSet* OpenDataSet() {
        if (openTest == nullptr || openDataSet < 0) {
            return nullptr;
        }
        return &openTest->sets[static_cast<size_t>(openDataSet)];
    }

    void CloseTest() {
        if (openTest != nullptr) {
            openTest->Closed();
            lastRoom.items = std::clamp(openTest->items.size(), Test::kMinItems, Test::kMaxItems);
            lastRoom.texts = std::clamp(openTest->texts.size(), Test::kMinTexts, Test::kMaxTexts);
            lastRoom.sets = std::clamp(openTest->sets.size(), Test::kMinSets, Test::kMaxSets);
            if (RoomHint* room = RoomOf(openTest->name)) {
                room->items = lastRoom.items;
                room->texts = lastRoom.texts;
                room->sets = lastRoom.sets;
            } else {
                lastRoom.name = openTest->name;
                if (rooms.size() < kRoomNames) {
                    rooms.push_back(lastRoom);
                } else {
                    rooms[nextRoom] = lastRoom;
                    nextRoom = (nextRoom + 1) % kRoomNames;
                }
            }
        }
        openTest = nullptr;
        openDataSet = -1;
        lastResult = -1;
        hasDataSetName = false;
        dataSetName.clear();
    }

    void OpenTest(const std::string& name, int id) {
        CloseTest();
        auto test = std::make_unique<Test>();
        test->name = name;
        test->id = id;
        const RoomHint* room = RoomOf(name);
        if (room == nullptr) {
            room = &lastRoom;
        }
        test->firstItems = room->items;
        test->firstTexts = room->texts;
        test->firstSets = room->sets;
        openTest = test.get();
        if (openSequence != nullptr) {
            openSequence->tests.push_back(std::move(test));
        } else {
            top.push_back(TopNode{std::move(test), nullptr, false, {}});
        }
    }

    Test& EnsureTest() {
        if (openTest == nullptr) {
            OpenTest(std::string(), 0);
        }
        return *openTest;
    }

    // A new item of the open test (a test is begun when none is), in the
    // data set that is open or else in the test itself; its texts are kept
    // in the test's store.
    Item& AddItem(bool result, ValueType type, const std::string& name, const std::string& unit, int scale,
                  int radix, bool valid = true) {
        Test& test = EnsureTest();
        Item& item = test.AddItem(Item{.name = test.Keep(name),
                                       .unit = test.Keep(unit),
                                       .text = {},
                                       .number = 0.0,
                                       .integer = 0,
                                       .scale = scale,
                                       .radix = radix,
                                       .type = type,
                                       .result = result,
                                       .valid = valid,
                                       .verdict = -1,
                                       .low = {},
                                       .high = {}});
        if (openDataSet >= 0) {
            ++test.sets[static_cast<size_t>(openDataSet)].count;
        }
        if (result) {
            lastResult = static_cast<long>(test.items.size()) - 1;
        }
        return item;
    }

    Item* LastResult() {
        if (openTest == nullptr || lastResult < 0) {
            return nullptr;
        }
        return &openTest->items[static_cast<size_t>(lastResult)];
    }

    // A call that changes the last result: recorded (a test is begun when none
    // is), then change(result) when there is a result.
    template <class Args, class Change>
    void UpdateLastResult(const char* operation, Args&& args, Change&& change) {
        std::lock_guard<std::mutex> lock(mutex);
        Record(operation, args);
        EnsureTest();
        if (Item* item = LastResult()) {
            change(*item);
        }
    }

    // The limits given (null: left as they are) of the last result.
    template <class Args>
    void SetLastLimits(const char* operation, Args&& args, const double* low, const double* high) {
        UpdateLastResult(operation, args, [&](Item& item) {
            if (low != nullptr) {
                item.low.kind = BoundKind::Number;
                item.low.number = *low;
            }
            if (high != nullptr) {
                item.high.kind = BoundKind::Number;
                item.high.number = *high;
            }
        });
    }
    template <class Args>
    void SetLastLimits(const char* operation, Args&& args, const std::string* low, const std::string* high) {
        UpdateLastResult(operation, args, [&](Item& item) {
            if (low != nullptr) {
                item.low.kind = BoundKind::Text;
                item.low.text = openTest->Keep(*low);
            }
            if (high != nullptr) {
                item.high.kind = BoundKind::Text;
                item.high.text = openTest->Keep(*high);
            }
        });
    }

    // A node is finished when nothing can be added to it any more.
    bool Finished(const TopNode& node) const {
        if (node.sequence) {
            return node.sequence->ended || node.sequence.get() != openSequence;
        }
        return node.test.get() != openTest;
    }

    size_t FinishedCount() const {
        size_t count = committed;
        while (count < top.size() && Finished(top[count])) {
            ++count;
        }
        return count;
    }

    // The text of a node onto the end of `out`.
    static void AppendNodeText(TextBuffer& out, const TopNode& node) {
        if (node.committed) {
            out += node.text;
            return;
        }
        XmlWriter w(out, 1);
        WriteNode(w, node);
        w.Finish();
    }

    void Commit() {
        for (; committed < top.size() && Finished(top[committed]); ++committed) {
            TopNode& node = top[committed];
            TextBuffer text;
            text.Reserve(ExpectedSize(node));
            AppendNodeText(text, node);
            node.text = text.Text();
            node.committed = true;
            if (node.sequence) {
                node.sequence->tests.clear();
            } else {
                node.test->DropRecords();
            }
        }
    }

    // The declaration and the root's start tag.
    std::string Header(const std::string& verdict, const char* run) const {
        TextBuffer text;
        XmlWriter w(text);
        w.Open("ResultLog");
        w.Attribute("version", "1");
        w.Attribute("station", station);
        w.Attribute("uut", uut);
        w.Attribute("start", start);
        w.Attribute("verdict", verdict);
        w.Attribute("run", run);
        w.FinishOpen();
        return text.Text();
    }

    // The log files, then the root's end tag, onto the end of `out`.
    void AppendFooter(TextBuffer& out) const {
        XmlWriter w(out, 1);
        for (const auto& logFile : logFiles) {
            w.Open("LogFile");
            w.Attribute("kind", logFile.first);
            w.Attribute("path", logFile.second);
            w.Close();
        }
        out += "</ResultLog>\n";
    }

    std::string Footer() const {
        TextBuffer text;
        AppendFooter(text);
        return text.Text();
    }

    // About the length of a node's text (so that the whole is made without
    // copying it again and again).
    static size_t ExpectedSize(const TopNode& node) {
        const auto ofTest = [](const Test& test) {
            return 256 + 160 * test.items.size() + 96 * test.sets.size() + test.texts.size();
        };
        if (node.committed) {
            return node.text.size();
        }
        if (node.test) {
            return ofTest(*node.test);
        }
        size_t size = 128;
        for (const auto& test : node.sequence->tests) {
            size += ofTest(*test);
        }
        return size;
    }

    // The header, the first `count` nodes and the footer.
    std::string WholeXml(const std::string& verdict, const char* run, size_t count) const {
        const std::string header = Header(verdict, run);
        size_t expected = header.size() + 4096;
        for (size_t i = 0; i < count; ++i) {
            expected += ExpectedSize(top[i]);
        }
        TextBuffer text;
        text.Reserve(expected);
        text += header;
        for (size_t i = 0; i < count; ++i) {
            AppendNodeText(text, top[i]);
        }
        AppendFooter(text);
        return text.Text();
    }

    std::string FinalXml() const {
        return WholeXml(runVerdictSet ? runVerdict : DerivedRunVerdict(),
                        interrupted ? "interrupted" : "complete", top.size());
    }

    // The verdict of a log of the first `count` nodes that a run may not
    // have finished: FAIL when one of them failed, else ERROR, never PASS.
    std::string PartialVerdict(size_t count) const {
        for (size_t i = 0; i < count; ++i) {
            const TopNode& node = top[i];
            if (node.sequence ? node.sequence->ended && node.sequence->verdict == "FAIL"
                              : node.test->verdict == 0) {
                return "FAIL";
            }
        }
        return "ERROR";
    }

    std::string PartialXml() const {
        const size_t count = FinishedCount();
        return WholeXml(PartialVerdict(count), "incomplete", count);
    }

    // Brings the file under the temporary name up to date with the finished
    // nodes (the log marked incomplete). 0, or the errno value.
    int WritePartial(DiskFile& f) {
        std::string header = Header(PartialVerdict(committed), "incomplete");
        const std::string footer = Footer();
        std::vector<iovec> pieces;
        const auto add = [&](const std::string& text) {
            pieces.push_back(iovec{const_cast<char*>(text.data()), text.size()});
        };
        size_t first = f.nodes;
        off_t at = f.bodyEnd;
        if (!f.known || header.size() > f.header.size()) {
            // Written whole: the file is new, or its start tag cannot hold the new one.
            f.known = false;
            first = 0;
            at = 0;
            add(header);
        } else {
            // The start tag keeps its length (blanks before its '>'), so
            // everything after it stays where it is.
            header.insert(header.size() - 2, f.header.size() - header.size(), ' ');
            if (header != f.header) {
                if (const int code = kora_host::WriteAt(f.fd, 0, {iovec{header.data(), header.size()}});
                    code != 0) {
                    f.known = false;
                    return code;
                }
            }
        }
        for (size_t i = first; i < committed; ++i) {
            add(top[i].text);
        }
        off_t bodyEnd = at;
        for (const iovec& piece : pieces) {
            bodyEnd += static_cast<off_t>(piece.iov_len);
        }
        add(footer);
        const off_t end = bodyEnd + static_cast<off_t>(footer.size());
        if (const int code = kora_host::WriteAt(f.fd, at, pieces); code != 0) {
            f.known = false;
            return code;
        }
        // The log only grows while a run goes on; a whole write may find more.
        if ((end < f.size || !f.known) && ftruncate(f.fd, end) != 0) {
            f.known = false;
            return errno;
        }
        if (fdatasync(f.fd) != 0) {
            f.known = false;
            return errno;
        }
        f.known = true;
        f.header = std::move(header);
        f.nodes = committed;
        f.bodyEnd = bodyEnd;
        f.size = end;
        return 0;
    }

    // The checks before a file is written and published: the temporary name
    // is still the file this logger made, and the final name (once given) too.
    bool Trusted(std::string& error) {
        ResultFile& rf = *file;
        if (!rf.broken.empty()) {
            error = rf.broken;
            return false;
        }
        DiskFile& f = rf.files[rf.atTemp];
        if (f.fd < 0) {
            f = DiskFile{};
            f.fd = kora_host::CreateNewFile(rf.temp);
            if (f.fd < 0) {
                error = kora_host::CreateErrorText(rf.temp, errno);
                return false;
            }
            if (!kora_host::IdOf(f.fd, f.id)) {
                error = "cannot read " + rf.temp + ": " + kora_host::ErrorText(errno);
                return false;
            }
        } else if (!kora_host::NamesFile(rf.temp, f.id)) {
            rf.broken = rf.temp + " is no longer the file the result log was written to";
            error = rf.broken;
            return false;
        }
        if (rf.published && !kora_host::NamesFile(rf.path, rf.files[1 - rf.atTemp].id)) {
            rf.broken = rf.path + " is no longer the result log this run wrote";
            error = rf.broken;
            return false;
        }
        return true;
    }

    // Before a file is written: a file was begun and can be trusted, and the
    // finished nodes are committed.
    bool ReadyToWrite(std::string& error) {
        if (!file) {
            error = "no result log file begun";
            return false;
        }
        if (!Trusted(error)) {
            return false;
        }
        Commit();
        return true;
    }

    // Gives the file under the temporary name the final name.
    bool Publish(std::string& error) {
        ResultFile& rf = *file;
        DiskFile& other = rf.files[1 - rf.atTemp];
        if (!rf.published) {
            if (const int code = kora_host::PublishWithoutReplacing(rf.temp, rf.path); code != 0) {
                error = code == EEXIST ? rf.path + " exists already"
                                       : "cannot rename " + rf.temp + " to " + rf.path + ": " +
                                             kora_host::ErrorText(code);
                return false;
            }
            rf.published = true;
        } else if (rf.exchange &&
                   renameat2(AT_FDCWD, rf.temp.c_str(), AT_FDCWD, rf.path.c_str(), RENAME_EXCHANGE) == 0) {
            // The earlier log now has the temporary name and is written next time.
        } else {
            if (rf.exchange && errno != EINVAL && errno != ENOSYS) {
                error = "cannot rename " + rf.temp + " to " + rf.path + ": " + kora_host::ErrorText(errno);
                return false;
            }
            // No exchange here: the earlier log is replaced, and the next
            // update writes a new file whole.
            rf.exchange = false;
            if (rename(rf.temp.c_str(), rf.path.c_str()) != 0) {
                error = "cannot rename " + rf.temp + " to " + rf.path + ": " + kora_host::ErrorText(errno);
                return false;
            }
            CloseFd(other.fd);
            other = DiskFile{};
        }
        rf.atTemp = 1 - rf.atTemp;
        return true;
    }

    void CloseFile(bool removeTemporary) {
        if (!file) {
            return;
        }
        DiskFile& f = file->files[file->atTemp];
        if (removeTemporary && !file->keepTemporary && f.fd >= 0 && kora_host::NamesFile(file->temp, f.id)) {
            unlink(file->temp.c_str());
        }
        CloseFd(file->files[0].fd);
        CloseFd(file->files[1].fd);
        file.reset();
    }

    std::string DerivedRunVerdict() const {
        bool failed = false;
        for (const TopNode& node : top) {
            if (node.sequence) {
                const std::string v = node.sequence->ended ? node.sequence->verdict : "ERROR";
                if (v == "ERROR") {
                    return "ERROR";
                }
                failed = failed || v == "FAIL";
            } else if (node.test && node.test->verdict == 0) {
                failed = true;
            }
        }
        return failed ? "FAIL" : "PASS";
    }
};

KORA_XML_Logger::KORA_XML_Logger() : m_Impl(std::make_unique<Impl>()) {}

KORA_XML_Logger::~KORA_XML_Logger() {
    m_Impl->CloseFile(true);
}

void KORA_XML_Logger::BeginTest(const std::string& name, int testId, int reserved) {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->Record("BeginTest", [&] { return Args{name, std::to_string(testId), std::to_string(reserved)}; });
    m_Impl->OpenTest(name, testId);
    ++m_Impl->recordCount;
}

void KORA_XML_Logger::SetTestDescription(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->Record("SetTestDescription", [&] { return Args{text}; });
    m_Impl->EnsureTest().description = text;
}

void KORA_XML_Logger::SetVerdictWithValidity(bool passed, bool valid) {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->Record("SetVerdictWithValidity", [&] { return Args{FormatBool(passed), FormatBool(valid)}; });
    Test& test = m_Impl->EnsureTest();
    Judge(test.verdict, passed);
    test.valid = test.valid && valid;
    if (DataSet* set = m_Impl->OpenDataSet()) {
        Judge(set->verdict, passed);
        set->valid = set->valid && valid;
    }
}

void KORA_XML_Logger::SetVerdict(bool passed) {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->Record("SetVerdict", [&] { return Args{FormatBool(passed)}; });
    Judge(m_Impl->EnsureTest().verdict, passed);
    if (DataSet* set = m_Impl->OpenDataSet()) {
        Judge(set->verdict, passed);
    }
}

void KORA_XML_Logger::AddDataSet(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->Record("AddDataSet", [&] { return Args{name}; });
    m_Impl->EnsureTest();
    m_Impl->hasDataSetName = true;
    m_Impl->dataSetName = name;
}

int KORA_XML_Logger::BeginDataSet() {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->Record("BeginDataSet", [] { return Args{}; });
    Test& test = m_Impl->EnsureTest();
    static const std::string unnamed = "DataSet";
    DataSet set;
    set.name = test.Keep(m_Impl->hasDataSetName ? m_Impl->dataSetName : unnamed);
    set.handle = m_Impl->nextHandle++;
    set.first = test.items.size();
    // Data sets do not nest: beginning one ends the one that is open.
    test.AddSet(set);
    m_Impl->openDataSet = static_cast<long>(test.sets.size()) - 1;
    return set.handle;
}

void KORA_XML_Logger::EndDataSet(int handle) {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->Record("EndDataSet", [&] { return Args{std::to_string(handle)}; });
    m_Impl->EnsureTest();
    m_Impl->openDataSet = -1;
}

void KORA_XML_Logger::AddIntParameter(const std::string& name, int value, const std::string& unit, int scale,
                                      int radix) {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->Record("AddIntParameter", [&] {
        return Args{name, std::to_string(value), unit, std::to_string(scale), std::to_string(radix)};
    });
    m_Impl->AddItem(false, ValueType::Int, name, unit, scale, radix).integer = value;
}

void KORA_XML_Logger::AddDoubleParameter(const std::string& name, double value, const std::string& unit,
                                         int scale, int radix) {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->Record("AddDoubleParameter", [&] {
        return Args{name, FormatDouble(value), unit, std::to_string(scale), std::to_string(radix)};
    });
    m_Impl->AddItem(false, ValueType::Double, name, unit, scale, radix).number = value;
}

void KORA_XML_Logger::AddTextParameter(const std::string& name, const std::string& value,
                                       const std::string& unit, int scale, int radix) {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->Record("AddTextParameter", [&] {
        return Args{name, value, unit, std::to_string(scale), std::to_string(radix)};
    });
    Item& item = m_Impl->AddItem(false, ValueType::Text, name, unit, scale, radix);
    item.text = m_Impl->openTest->Keep(value);
}

void KORA_XML_Logger::AddTextParameterNoUnit(const std::string& name, const std::string& value, int scale,
                                             int radix) {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->Record("AddTextParameterNoUnit", [&] {
        return Args{name, value, std::to_string(scale), std::to_string(radix)};
    });
    Item& item = m_Impl->AddItem(false, ValueType::Text, name, std::string(), scale, radix);
    item.text = m_Impl->openTest->Keep(value);
}

void KORA_XML_Logger::AddIntResult(const std::string& name, int value, const std::string& unit, int scale,
                                   int radix, bool valid) {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->Record("AddIntResult", [&] {
        return Args{name,
                    std::to_string(value),
                    unit,
                    std::to_string(scale),
                    std::to_string(radix),
                    FormatBool(valid)};
    });
    m_Impl->AddItem(true, ValueType::Int, name, unit, scale, radix, valid).integer = value;
}

void KORA_XML_Logger::AddDoubleResult(const std::string& name, double value, const std::string& unit,
                                      int scale, int radix, bool valid) {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->Record("AddDoubleResult", [&] {
        return Args{
            name, FormatDouble(value), unit, std::to_string(scale), std::to_string(radix), FormatBool(valid)};
    });
    m_Impl->AddItem(true, ValueType::Double, name, unit, scale, radix, valid).number = value;
}

void KORA_XML_Logger::AddTextResult(const std::string& name, const std::string& value,
                                    const std::string& unit, int scale, int radix, bool valid) {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->Record("AddTextResult", [&] {
        return Args{name, value, unit, std::to_string(scale), std::to_string(radix), FormatBool(valid)};
    });
    Item& item = m_Impl->AddItem(true, ValueType::Text, name, unit, scale, radix, valid);
    item.text = m_Impl->openTest->Keep(value);
}

void KORA_XML_Logger::SetLimits(double low, double high) {
    m_Impl->SetLastLimits(
        "SetLimits",
        [&] {
            return Args{FormatDouble(low), FormatDouble(high)};
        },
        &low, &high);
}

void KORA_XML_Logger::SetTextLimits(const std::string& low, const std::string& high) {
    m_Impl->SetLastLimits(
        "SetTextLimits",
        [&] {
            return Args{low, high};
        },
        &low, &high);
}

void KORA_XML_Logger::SetLowLimit(double low) {
    m_Impl->SetLastLimits(
        "SetLowLimit", [&] { return Args{FormatDouble(low)}; }, &low, static_cast<const double*>(nullptr));
}

void KORA_XML_Logger::SetTextLowLimit(const std::string& low) {
    m_Impl->SetLastLimits(
        "SetTextLowLimit", [&] { return Args{low}; }, &low, static_cast<const std::string*>(nullptr));
}

void KORA_XML_Logger::SetHighLimit(double high) {
    m_Impl->SetLastLimits(
        "SetHighLimit", [&] { return Args{FormatDouble(high)}; }, static_cast<const double*>(nullptr), &high);
}

void KORA_XML_Logger::SetTextHighLimit(const std::string& high) {
    m_Impl->SetLastLimits(
        "SetTextHighLimit", [&] { return Args{high}; }, static_cast<const std::string*>(nullptr), &high);
}

void KORA_XML_Logger::SetPassFail(bool passed) {
    m_Impl->UpdateLastResult(
        "SetPassFail", [&] { return Args{FormatBool(passed)}; },
        [&](Item& item) { item.verdict = passed ? 1 : 0; });
}

// --- host side --------------------------------------------------------------

void KORA_XML_Logger::SetRunInfo(const std::string& station, const std::string& uut,
                                 const std::string& startTime) {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->station = station;
    m_Impl->uut = uut;
    m_Impl->start = startTime;
}

void KORA_XML_Logger::BeginSequenceTest(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->CloseTest();
    auto sequence = std::make_unique<SequenceTest>();
    sequence->name = name;
    sequence->index = ++m_Impl->sequenceCount;
    // One that was never ended stays unfinished (written as ERROR).
    m_Impl->openSequence = sequence.get();
    m_Impl->top.push_back(TopNode{nullptr, std::move(sequence), false, {}});
}

void KORA_XML_Logger::EndSequenceTest(const std::string& verdict) {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->CloseTest();
    if (m_Impl->openSequence != nullptr) {
        m_Impl->openSequence->ended = true;
        m_Impl->openSequence->verdict = VerdictText(verdict);
        m_Impl->openSequence = nullptr;
    }
}

void KORA_XML_Logger::AddLogFile(const std::string& kind, const std::string& path) {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->logFiles.emplace_back(kind, path);
}

void KORA_XML_Logger::SetRunVerdict(const std::string& verdict) {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->runVerdictSet = true;
    m_Impl->runVerdict = VerdictText(verdict);
}

void KORA_XML_Logger::SetRunInterrupted(bool interrupted) {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->interrupted = interrupted;
}

void KORA_XML_Logger::SetCallRecording(bool on) {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->recording = on;
}

bool KORA_XML_Logger::GetCallRecording() const {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    return m_Impl->recording;
}

const std::vector<KORA_XML_LoggerCall>& KORA_XML_Logger::GetCalls() const {
    return m_Impl->calls;
}

std::vector<std::string> KORA_XML_Logger::GetCallStrings() const {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    std::vector<std::string> texts;
    texts.reserve(m_Impl->calls.size());
    for (const KORA_XML_LoggerCall& call : m_Impl->calls) {
        texts.push_back(call.ToString());
    }
    return texts;
}

void KORA_XML_Logger::ClearCalls() {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->calls.clear();
}

size_t KORA_XML_Logger::GetRecordCount() const {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    return m_Impl->recordCount;
}

std::string KORA_XML_Logger::ToXml() const {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    return m_Impl->FinalXml();
}

std::string KORA_XML_Logger::ToPartialXml() const {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    return m_Impl->PartialXml();
}

namespace {

bool Fail(std::string* error, const std::string& text) {
    if (error != nullptr) {
        *error = text;
    }
    return false;
}

// The whole text into a new file, flushed to disk. 0, or the errno value.
int WriteWhole(int fd, const std::string& text) {
    if (ftruncate(fd, 0) != 0) {
        return errno;
    }
    if (const int code = kora_host::WriteAt(fd, 0, {iovec{const_cast<char*>(text.data()), text.size()}});
        code != 0) {
        return code;
    }
    return fdatasync(fd) == 0 ? 0 : errno;
}

}  // namespace

bool KORA_XML_Logger::WriteFile(const std::string& nativePath, std::string* error) const {
    if (nativePath.empty()) {
        return Fail(error, "no result log path");
    }
    const std::string xml = ToXml();
    const std::string temp = nativePath + ".tmp";
    const int fd = kora_host::CreateNewFile(temp);
    if (fd < 0) {
        return Fail(error, kora_host::CreateErrorText(temp, errno));
    }
    if (const int code = WriteWhole(fd, xml); code != 0) {
        close(fd);
        unlink(temp.c_str());
        return Fail(error, "cannot write " + temp + ": " + kora_host::ErrorText(code));
    }
    if (close(fd) != 0) {
        const int code = errno;
        unlink(temp.c_str());
        return Fail(error, "cannot close " + temp + ": " + kora_host::ErrorText(code));
    }
    if (rename(temp.c_str(), nativePath.c_str()) != 0) {
        const int code = errno;
        unlink(temp.c_str());
        return Fail(error, "cannot rename " + temp + " to " + nativePath + ": " + kora_host::ErrorText(code));
    }
    return true;
}

bool KORA_XML_Logger::BeginLogFile(const std::string& nativePath, std::string* error) {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    if (m_Impl->file) {
        return Fail(error, "a result log file is open already: " + m_Impl->file->path);
    }
    if (nativePath.empty()) {
        return Fail(error, "no result log path");
    }
    auto file = std::make_unique<ResultFile>();
    file->path = nativePath;
    file->temp = nativePath + ".tmp";
    DiskFile& first = file->files[0];
    first.fd = kora_host::CreateNewFile(file->temp);
    if (first.fd < 0) {
        return Fail(error, kora_host::CreateErrorText(file->temp, errno));
    }
    if (!kora_host::IdOf(first.fd, first.id)) {
        const int code = errno;
        close(first.fd);
        unlink(file->temp.c_str());
        return Fail(error, "cannot read " + file->temp + ": " + kora_host::ErrorText(code));
    }
    m_Impl->file = std::move(file);
    return true;
}

bool KORA_XML_Logger::UpdateLogFile(std::string* error) {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    std::string text;
    if (!m_Impl->ReadyToWrite(text)) {
        return Fail(error, text);
    }
    ResultFile& rf = *m_Impl->file;
    if (const int code = m_Impl->WritePartial(rf.files[rf.atTemp]); code != 0) {
        return Fail(error, "cannot write " + rf.temp + ": " + kora_host::ErrorText(code));
    }
    if (!m_Impl->Publish(text)) {
        return Fail(error, text);
    }
    return true;
}

bool KORA_XML_Logger::FinishLogFile(std::string* error) {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    std::string text;
    if (!m_Impl->ReadyToWrite(text)) {
        return Fail(error, text);
    }
    ResultFile& rf = *m_Impl->file;
    DiskFile& f = rf.files[rf.atTemp];
    f.known = false;
    if (const int code = WriteWhole(f.fd, m_Impl->FinalXml()); code != 0) {
        return Fail(error, "cannot write " + rf.temp + ": " + kora_host::ErrorText(code));
    }
    // The final form replaces the incomplete one; nothing stays under the
    // temporary name.
    if (rf.published ? rename(rf.temp.c_str(), rf.path.c_str()) != 0 : !m_Impl->Publish(text)) {
        if (rf.published) {
            text = "cannot rename " + rf.temp + " to " + rf.path + ": " + kora_host::ErrorText(errno);
        }
        // The whole log is kept under the temporary name rather than lost.
        rf.keepTemporary = true;
        return Fail(error, text + "; the whole log stays in " + rf.temp);
    }
    const std::string path = rf.path;
    m_Impl->CloseFile(false);
    kora_host::SyncFolderOf(path);
    return true;
}

void KORA_XML_Logger::AbandonLogFile() {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->CloseFile(true);
}
