// The XML data log of a long run: 500 tests of 20 results each (a unit, two
// limits and a status per result), built through IDataLogger and saved, in
// results per second; beside it the same tree written straight to a file with
// libxml2's xmlTextWriter, and SerializeToXml alone. The program first checks
// that the two write the same tree (and fails when they do not).

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlwriter.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "DataLogger.h"
#include "kora/win32_time.h"

namespace {

constexpr int kTests = 500;
constexpr int kResultsPerTest = 20;
// 500 * 20 = 10000 results per iteration. The benchmarks multiply this by their iteration count
// for SetItemsProcessed, so a change to either factor keeps the reported rate in results per
// second.
constexpr int kResults = kTests * kResultsPerTest;

std::string OutputPath(const char* what) {
    const char* root = std::getenv("KORA_ROOT");
    // An unset or an empty KORA_ROOT both fall back to /tmp. The process id in the name keeps two
    // runs at the same time from writing each other's files.
    const std::string folder = root && *root ? root : "/tmp";
    return folder + "/bench_datalog_" + what + "_" + std::to_string(::getpid()) + ".xml";
}

std::string ResultName(int result) {
    return "Power " + std::to_string(result);
}

std::string ResultValue(int test, int result) {
    // Test 3, result 9 gives 20 + 12 % 7 = 25 and the digit 9, so "25.9". The text depends on the
    // two indices alone, so both writers produce the same values.
    return std::to_string(20 + (test + result) % 7) + "." + std::to_string(result % 10);
}

// The order of the calls makes the nesting: log, test, collection, data set, results. SetLimits
// and SetLimitStatus name no result, so they must follow the AddResult they belong to.
// WriteWithTextWriter repeats these literals by hand; a change here needs the same change there,
// or SameTree fails and no benchmark runs.
void FillLog(IDataLogger& logger) {
    logger.NewLog("Tx");
    logger.SetTester("Station 1", "RF");
    logger.SetUUT("UUT-1", "SW 1.0", "Handset", "BB-2", "SN-3");
    for (int test = 0; test < kTests; ++test) {
        logger.AddTest("MaxPower", test);
        logger.AddDataSetCollection("Carrier 0");
        logger.AddDataSet(test);
        for (int result = 0; result < kResultsPerTest; ++result) {
            logger.AddResult(ResultName(result), ResultValue(test, result), "dBm", 0, 10, true);
            logger.SetLimits("22", "24");
            logger.SetLimitStatus(true);
        }
        logger.EndTest(true, "", "");
    }
}

// ---- the same tree through xmlTextWriter ----------------------------------------

struct Writer {
    // Borrowed: WriteWithTextWriter creates the libxml2 writer and frees it.
    xmlTextWriterPtr w;

    void Start(const char* name) { xmlTextWriterStartElement(w, BAD_CAST name); }
    // Closes the innermost open element, whatever its name, so a missing or extra End shifts
    // everything after it to another depth.
    void End() { xmlTextWriterEndElement(w); }
    void Text(const char* name, const std::string& text) {
        xmlTextWriterWriteElement(w, BAD_CAST name, BAD_CAST text.c_str());
    }
    // Must come directly after Start: once a child or text has been written, the start tag is
    // closed and takes no more attributes.
    void Attribute(const char* name, const std::string& value) {
        xmlTextWriterWriteAttribute(w, BAD_CAST name, BAD_CAST value.c_str());
    }
    // A null unit leaves the U element out altogether, as for the Status item; it does not write
    // an empty one.
    void Item(const std::string& name, const std::string& value, const char* unit = nullptr) {
        Start("DI");
        Text("N", name);
        Text("V", value);
        if (unit)
            Text("U", unit);
        End();
    }
    void PassFail(bool passed) {
        Start("PassFail");
        Item("Status", passed ? "PASS" : "FAIL");
        End();
    }
};

std::string Two(unsigned value) {
    char text[8];
    // The remainder keeps the text at two digits: 7 gives "07" and 120 gives "20".
    std::snprintf(text, sizeof text, "%02u", value % 100u);
    return text;
}

// Time and Date as the logger writes them for a duration of `ms`.
void WriteTiming(Writer& out, const kora::win32::SYSTEMTIME& start, const kora::win32::SYSTEMTIME& stop,
                 unsigned ms) {
    out.Start("Time");
    for (const auto& [name, clock] : {std::pair{"Start", &start}, std::pair{"Stop", &stop}}) {
        out.Start(name);
        out.Text("HH", Two(clock->wHour));
        out.Text("MM", Two(clock->wMinute));
        out.Text("SS", Two(clock->wSecond));
        out.End();
    }
    char msText[8];
    std::snprintf(msText, sizeof msText, "%03u", ms % 1000u);
    // For 3723004 ms the parts are MS "004", SS "03", MM "02" and HH "01". They run from the
    // smallest unit up, the reverse of the clock times above, and the order counts because the
    // trees are compared as text.
    out.Start("Duration");
    out.Text("MS", msText);
    out.Text("SS", Two(ms / 1000u % 60u));
    out.Text("MM", Two(ms / 60000u % 60u));
    out.Text("HH", Two(ms / 3600000u));
    out.End();
    out.End();
    // The date is taken from the start alone, even when the stop falls on the next day.
    out.Start("Date");
    out.Text("MM", Two(start.wMonth));
    out.Text("DD", Two(start.wDay));
    char year[8];
    std::snprintf(year, sizeof year, "%04u", unsigned{start.wYear});
    out.Text("YYYY", year);
    out.End();
}

void WriteWithTextWriter(const std::string& path) {
    kora::win32::SYSTEMTIME start{};
    kora::win32::GetLocalTime(&start);
    // Base for the log's duration and for each data set's ts attribute. Under the still clock of
    // SameTree both differences are 0.
    const std::uint64_t started = kora::win32::GetTickCount64();
    Writer out{xmlNewTextWriterFilename(path.c_str(), 0)};
    xmlTextWriterSetIndent(out.w, 1);
    xmlTextWriterSetIndentString(out.w, BAD_CAST "\t");
    xmlTextWriterStartDocument(out.w, "1.0", "UTF-8", nullptr);
    out.Start("source");
    out.Start("TestCollection");
    out.Text("Name", "Tx");
    kora::win32::SYSTEMTIME now{};
    kora::win32::GetLocalTime(&now);
    // The writer streams and cannot return to an earlier element, so the duration has to be taken
    // here, before the tests are written, and does not cover them.
    WriteTiming(out, start, now, static_cast<unsigned>(kora::win32::GetTickCount64() - started));
    out.Start("Tester");
    out.Text("Name", "Station 1");
    out.Text("Type", "RF");
    out.Start("SWConfigInfo");
    // Elements without content still belong to the tree, so they are opened and closed at once;
    // leaving one out would make the comparison fail.
    out.Start("Versions");
    out.End();
    out.End();
    out.Start("EquipmentConfig");
    out.End();
    out.Start("PCConfig");
    out.End();
    out.End();
    for (int test = 0; test < kTests; ++test) {
        out.Start("Test");
        out.Attribute("I", std::to_string(test));
        out.Text("Name", "MaxPower");
        // Start and stop are the same moment and the duration is 0, so every test carries the
        // start time of the log.
        WriteTiming(out, start, start, 0);
        out.Start("DataSetCollection");
        out.Text("Name", "Carrier 0");
        out.Start("DataSet");
        out.Attribute("id", std::to_string(test));
        out.Attribute("ts", std::to_string(kora::win32::GetTickCount64() - started));
        out.Start("Inputs");
        out.End();
        out.Start("Outputs");
        for (int result = 0; result < kResultsPerTest; ++result) {
            out.Start("Result");
            out.Item(ResultName(result), ResultValue(test, result), "dBm");
            out.Start("Limits");
            out.Text("Min", "22");
            out.Text("Max", "24");
            out.PassFail(true);
            out.End();
            out.End();
        }
        // These three close Outputs, DataSet and DataSetCollection, so that the PassFail after
        // them lands directly under Test. The one written per result sits inside Limits.
        out.End();
        out.End();
        out.End();
        out.PassFail(true);
        out.End();
    }
    out.Start("Image");
    out.Item("", "");
    out.Text("Filename", "");
    out.Text("UNCFilename", "");
    out.End();
    out.Start("UUT");
    for (const auto& [name, value] : {std::pair{"ID", "UUT-1"}, std::pair{"SWBuildID", "SW 1.0"},
                                      std::pair{"Type", "Handset"}, std::pair{"BasebandID", "BB-2"},
                                      std::pair{"DeviceSerialNo", "SN-3"}}) {
        out.Text(name, value);
    }
    out.End();
    out.PassFail(true);
    out.End();
    // A sibling of TestCollection, which has just been closed; the last End closes source.
    out.Start("Transformed");
    out.End();
    out.End();
    // Ending the document flushes it and freeing the writer closes the file. Both must happen
    // before CanonicalTree reads the path.
    xmlTextWriterEndDocument(out.w);
    xmlFreeTextWriter(out.w);
}

// The tree of a file without the blanks between elements, as text.
std::string CanonicalTree(const std::string& path) {
    // Dropping blank nodes and dumping the parsed tree again removes differences in indentation
    // and in the spelling of empty elements. Element order, attributes and text remain.
    xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NOBLANKS | XML_PARSE_NONET);
    if (!doc)
        return {};
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpMemory(doc, &text, &size);
    // Copied by its length before xmlFree releases the buffer that libxml2 allocated.
    std::string out(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
    xmlFree(text);
    xmlFreeDoc(doc);
    return out;
}

// Both writers, under a clock that stands still, give the same tree.
bool SameTree() {
    const std::string ours = OutputPath("check_logger");
    const std::string theirs = OutputPath("check_textwriter");
    {
        // 3 March 2024, 09:05:07 local time: tm_year counts from 1900 and tm_mon from 0. The
        // one-digit fields put the zero padding to the test as well. A tm_isdst of -1 lets mktime
        // work out daylight saving, and its seconds are scaled to milliseconds for the clock.
        std::tm moment{};
        moment.tm_year = 124;
        moment.tm_mon = 2;
        moment.tm_mday = 3;
        moment.tm_hour = 9;
        moment.tm_min = 5;
        moment.tm_sec = 7;
        moment.tm_isdst = -1;
        const kora::win32::ManualClock clock(1000, static_cast<std::int64_t>(std::mktime(&moment)) * 1000);
        XmlDataLogger logger;
        FillLog(logger);
        logger.Save(ours, true, false);
        WriteWithTextWriter(theirs);
    }
    const std::string a = CanonicalTree(ours);
    // A file that cannot be parsed gives an empty string; without the first test, two such files
    // would count as the same tree.
    const bool same = !a.empty() && a == CanonicalTree(theirs);
    ::unlink(ours.c_str());
    ::unlink(theirs.c_str());
    return same;
}

void BM_DataLoggerBuildAndSave(benchmark::State& state) {
    const std::string path = OutputPath("logger");
    // Building, saving and destroying the logger are all timed. The file is removed once, after
    // the loop, outside the timing.
    for (auto _ : state) {
        XmlDataLogger logger;
        FillLog(logger);
        logger.Save(path, true, false);
    }
    ::unlink(path.c_str());
    state.SetItemsProcessed(state.iterations() * kResults);
}
BENCHMARK(BM_DataLoggerBuildAndSave)->Unit(benchmark::kMillisecond);

void BM_DataLoggerBuildAndSaveWithGzip(benchmark::State& state) {
    const std::string path = OutputPath("logger_gz");
    // Cuts the four characters of ".xml" and puts ".gz" in their place.
    const std::string gzip = path.substr(0, path.size() - 4) + ".gz";
    for (auto _ : state) {
        XmlDataLogger logger;
        FillLog(logger);
        logger.Save(gzip, true, true);
    }
    ::unlink(path.c_str());
    ::unlink(gzip.c_str());
    state.SetItemsProcessed(state.iterations() * kResults);
}
BENCHMARK(BM_DataLoggerBuildAndSaveWithGzip)->Unit(benchmark::kMillisecond);

void BM_TextWriterSameTree(benchmark::State& state) {
    const std::string path = OutputPath("textwriter");
    // Runs under the real clock, so the times differ from those in SameTree. It formats the names
    // and values through the same helpers as FillLog, which keeps that cost on both sides.
    for (auto _ : state)
        WriteWithTextWriter(path);
    ::unlink(path.c_str());
    state.SetItemsProcessed(state.iterations() * kResults);
}
BENCHMARK(BM_TextWriterSameTree)->Unit(benchmark::kMillisecond);

// The logger's own tree, without any XML.
void BM_DataLoggerBuildOnly(benchmark::State& state) {
    for (auto _ : state) {
        XmlDataLogger logger;
        FillLog(logger);
        // Reading a result from the logger gives the optimizer something it must keep.
        benchmark::DoNotOptimize(logger.IsPassed());
    }
    state.SetItemsProcessed(state.iterations() * kResults);
}
BENCHMARK(BM_DataLoggerBuildOnly)->Unit(benchmark::kMillisecond);

void BM_SerializeToXml(benchmark::State& state) {
    // Built once outside the loop, so only GetXml is timed. The string outlives the loop because
    // its last content supplies the "bytes" counter.
    XmlDataLogger logger;
    FillLog(logger);
    std::string text;
    for (auto _ : state) {
        logger.GetXml(text);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * kResults);
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_SerializeToXml)->Unit(benchmark::kMillisecond);

}  // namespace

// Written out in place of BENCHMARK_MAIN so that the tree check comes first: a mismatch ends the
// program with 1 before any timing is reported.
int main(int argc, char** argv) {
    if (!SameTree()) {
        std::fprintf(stderr, "bench_datalog: the data logger and xmlTextWriter do not write the same tree\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
