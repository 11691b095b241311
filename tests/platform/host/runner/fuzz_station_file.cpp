// Fuzz target of kora-run's station file reading: any bytes, as a station
// file's text, go through the pre-scan and the reader with the runner's own
// limits (the file size, the attributes of one element).
//
// Whatever the bytes, reading ends with a station or with InputError, whose
// message names the file ("st.xml: ..." or "st.xml:<line>: ..." with a line
// the text has). The pre-scan agrees with the parser: when it finds no
// element with more attributes than a limit (3 here, so short inputs reach
// it), the parser, reading the same text on its own, meets none either. A
// station that was read keeps the file's rules (devices with names of their
// own, every test's steps in the one order) and, written out again by the
// test's own writer, reads back as the same station.
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "kora/runner/Station.h"
#include "kora/runner/StationScan.h"
#include "kora_test/test_files.h"
#include "kora_test/fuzz_require.h"

namespace {

using namespace kora::runner;

using kora_test::Require;

constexpr char kFileName[] = "st.xml";
constexpr std::size_t kScanLimit = 3;

// --- the parser's own count of attributes -------------------------------------

struct Count {
    std::size_t most = 0;
};

void OnStart(void* context, const xmlChar*, const xmlChar*, const xmlChar*, int namespaces, const xmlChar**,
             int attributes, int, const xmlChar**) {
    auto* count = static_cast<Count*>(static_cast<xmlParserCtxtPtr>(context)->_private);
    count->most = std::max(count->most, static_cast<std::size_t>(namespaces + attributes));
}

// The parser stops at a DOCTYPE in the runner; so does this count.
void OnDoctype(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
}

#if LIBXML_VERSION >= 21200
void Quiet(void*, const xmlError*) {}
#else
void Quiet(void*, xmlErrorPtr) {}
#endif
void QuietGeneric(void*, const char*, ...) {}

// The most attributes (namespace declarations included) of an element that
// the parser reports, reading the text as the runner has it read.
std::size_t MostAttributes(std::string_view text) {
    xmlSAXHandler sax{};
    xmlSAXVersion(&sax, 2);
    // Only the count: no tree, no text.
    sax.startElementNs = &OnStart;
    sax.endElementNs = nullptr;
    sax.characters = nullptr;
    sax.ignorableWhitespace = nullptr;
    sax.comment = nullptr;
    sax.processingInstruction = nullptr;
    sax.cdataBlock = nullptr;
    sax.internalSubset = &OnDoctype;
    sax.externalSubset = nullptr;
    sax.resolveEntity = nullptr;
    sax.startDocument = nullptr;
    sax.endDocument = nullptr;
    sax.serror = &Quiet;
    sax.warning = nullptr;
    sax.error = nullptr;
    sax.fatalError = nullptr;
    Count count;
    xmlParserCtxtPtr context = xmlCreateMemoryParserCtxt(text.data(), static_cast<int>(text.size()));
    if (context == nullptr)
        return 0;
    xmlSAXHandlerPtr original = context->sax;
    context->sax = &sax;
    context->userData = context;
    context->_private = &count;
    xmlCtxtUseOptions(context, XML_PARSE_NONET | XML_PARSE_BIG_LINES);
    // Options reset the handler's fields they govern; ours stay as set.
    context->sax = &sax;
    xmlParseDocument(context);
    context->sax = original;
    if (context->myDoc != nullptr)
        xmlFreeDoc(context->myDoc);
    xmlFreeParserCtxt(context);
    return count.most;
}

// --- the test's own writer of a station file ------------------------------------

std::string Escaped(const std::string& value) {
    std::string out;
    for (const char c : value) {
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
            // Kept as characters: a value's line breaks and tabs would be
            // read as blanks.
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
                out.push_back(c);
        }
    }
    return out;
}

std::string Attr(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + Escaped(value) + "\"";
}

std::string Attributes(const std::vector<Attribute>& attributes) {
    std::string out;
    for (const Attribute& a : attributes)
        out += "<attribute" + Attr("name", a.name) + Attr("value", a.value) + "/>\n";
    return out;
}

std::string Written(const Station& s) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kora-run version=\"1\">\n<station" +
                      Attr("name", s.name) + (s.uutLine != 0 ? Attr("uut", s.uut) : "") + ">\n";
    if (!s.repository.empty()) {
        out += "<repository>\n";
        for (const RepositoryItem& item : s.repository)
            out += "<item" + Attr("key", item.key) + Attr("value", item.value) +
                   Attr("index", std::to_string(item.index)) + "/>\n";
        out += "</repository>\n";
    }
    if (!s.calibrationFile.empty())
        out += "<pathloss" + Attr("calibration-file", s.calibrationFile) + "/>\n";
    for (const DeviceSpec& d : s.devices)
        out += "<device" + Attr("name", d.name) + Attr("plugin", d.plugin) + Attr("type", d.type) +
               Attr("config", d.config) + Attr("payload-pack", std::to_string(d.payloadPack)) +
               Attr("payload-transfer", std::to_string(d.payloadTransfer)) + "/>\n";
    out += "</station>\n<sequence>\n";
    for (const TestSpec& t : s.tests) {
        out += "<test" + Attr("name", t.name) + ">\n";
        if (!t.base.empty())
            out += "<base>\n" + Attributes(t.base) + "</base>\n";
        for (const StepSpec& step : t.steps)
            out += "<step" + Attr("algorithm", step.algorithm) + ">\n" + Attributes(step.attributes) + "</step>\n";
        out += "</test>\n";
    }
    return out + "</sequence>\n</kora-run>\n";
}

// --- comparing stations, lines aside ---------------------------------------------

bool Same(const std::vector<Attribute>& a, const std::vector<Attribute>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].value != b[i].value)
            return false;
    }
    return true;
}

bool Same(const Station& a, const Station& b) {
    if (a.name != b.name || a.uut != b.uut || (a.uutLine != 0) != (b.uutLine != 0) ||
        a.calibrationFile != b.calibrationFile || a.repository.size() != b.repository.size() ||
        a.devices.size() != b.devices.size() || a.tests.size() != b.tests.size())
        return false;
    for (std::size_t i = 0; i < a.repository.size(); ++i) {
        const RepositoryItem& x = a.repository[i];
        const RepositoryItem& y = b.repository[i];
        if (x.key != y.key || x.value != y.value || x.index != y.index)
            return false;
    }
    for (std::size_t i = 0; i < a.devices.size(); ++i) {
        const DeviceSpec& x = a.devices[i];
        const DeviceSpec& y = b.devices[i];
        if (x.name != y.name || x.plugin != y.plugin || x.type != y.type || x.config != y.config ||
            x.payloadPack != y.payloadPack || x.payloadTransfer != y.payloadTransfer)
            return false;
    }
    for (std::size_t i = 0; i < a.tests.size(); ++i) {
        const TestSpec& x = a.tests[i];
        const TestSpec& y = b.tests[i];
        if (x.name != y.name || !Same(x.base, y.base) || x.steps.size() != y.steps.size())
            return false;
        for (std::size_t j = 0; j < x.steps.size(); ++j) {
            if (x.steps[j].kind != y.steps[j].kind || x.steps[j].algorithm != y.steps[j].algorithm ||
                !Same(x.steps[j].attributes, y.steps[j].attributes))
                return false;
        }
    }
    return true;
}

// The rules of the file a read station keeps.
void CheckRules(const Station& s) {
    Require(!s.name.empty() && !s.devices.empty() && !s.tests.empty());
    std::set<std::string> names;
    for (const DeviceSpec& d : s.devices) {
        Require(!d.name.empty() && !d.plugin.empty() && !d.type.empty());
        Require(names.insert(d.name).second);
        Require((d.payloadPack == 0 || d.payloadPack == 1) && (d.payloadTransfer == 0 || d.payloadTransfer == 1));
    }
    for (const RepositoryItem& item : s.repository)
        Require(!item.key.empty() && item.key != "UUT_ID" && item.index >= -1 && item.index <= 1000000);
    for (const TestSpec& t : s.tests) {
        Require(!t.name.empty());
        for (const Attribute& a : t.base)
            Require(a.name != "NR_CARRIER");
        // Sequence control, Init*, Start, Measure+, Stop.
        std::string order;
        for (const StepSpec& step : t.steps) {
            Require(step.algorithm == AlgorithmName(step.kind));
            order.push_back("CISMT"[static_cast<int>(step.kind)]);
        }
        const std::size_t inits = order.find_first_not_of('I', 1);
        Require(order.size() >= 4 && order.front() == 'C' && inits != std::string::npos && order[inits] == 'S' &&
                order.size() >= inits + 3 && order.back() == 'T' &&
                order.find_first_not_of('M', inits + 1) == order.size() - 1);
    }
}

// "st.xml: ..." or "st.xml:<line>: ...", the line one the text can have.
void CheckMessage(const std::string& message, std::size_t size) {
    const std::string prefix = std::string(kFileName) + ":";
    Require(message.compare(0, prefix.size(), prefix) == 0);
    std::size_t at = prefix.size();
    if (at < message.size() && message[at] != ' ') {
        long long line = 0;
        while (at < message.size() && message[at] >= '0' && message[at] <= '9' && line <= 1LL << 40)
            line = line * 10 + (message[at++] - '0');
        Require(line >= 1 && static_cast<unsigned long long>(line) <= size + 1);
        Require(at < message.size() && message[at] == ':');
        ++at;
    }
    Require(message.compare(at, 1, " ") == 0 && message.size() > at + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A station folder with a calibration file, for <pathloss> to find.
    static const kora_test::ScratchFolder folder(kora_test::TestRoot(), "fuzz-station-");
    static const std::string root = [] {
        folder.Write("cal/loss.csv", "configuration,path,frequency_mhz,loss_db\n");
        folder.Write("loss.csv", "configuration,path,frequency_mhz,loss_db\n");
        return folder.Root().string();
    }();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The parser's messages outside the runner's reading are not printed.
    static const bool quiet = [] {
        xmlSetGenericErrorFunc(nullptr, &QuietGeneric);
        xmlSetStructuredErrorFunc(nullptr, &Quiet);
        return true;
    }();
    (void)quiet;

    if (!FindCrowdedElement(text, kScanLimit))
        Require(MostAttributes(text) <= kScanLimit);

    Station station;
    try {
        station = ParseStationText(text, kFileName, root);
    } catch (const InputError& e) {
        CheckMessage(e.what(), size);
        return 0;
    }
    CheckRules(station);
    const std::string again = Written(station);
    Station reread;
    try {
        reread = ParseStationText(again, kFileName, root);
    } catch (const InputError&) {
        Require(false);
    }
    Require(Same(station, reread));
    return 0;
}
