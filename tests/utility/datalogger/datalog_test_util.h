#pragma once
// Helpers of the data-logger tests: a test clock standing at a local date and
// time, DOM documents from text, the bytes of a gzip file, and xmllint.

#include <sys/wait.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "DataLogger.h"
#include "ErrorNames.h"
#include "kora/msxml_dom.h"
#include "kora/win32_time.h"

namespace datalog_test {

// Milliseconds since 1970 (UTC) of a local date and time.
inline std::int64_t LocalWallMs(int year, int month, int day, int hour, int minute, int second) {
    std::tm moment{};
    moment.tm_year = year - 1900;
    moment.tm_mon = month - 1;
    moment.tm_mday = day;
    moment.tm_hour = hour;
    moment.tm_min = minute;
    moment.tm_sec = second;
    moment.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&moment)) * 1000;
}

// A test clock whose local time reads 09:05:07 on 3 March 2024 at its start.
struct WorkedExampleClock : kora::win32::ManualClock {
    WorkedExampleClock() : ManualClock(5000, LocalWallMs(2024, 3, 3, 9, 5, 7)) {}
};

// A log with every element kind and the texts "°C", "µs" and U+0081 (in the
// system code page, whose byte 0x81 is undefined): an ended test with an error
// code, and a test left open.
inline void FillEveryElementKind(IDataLogger& logger) {
    logger.NewLog("Temperature \xB0" "C");
    logger.SetTester("Station \x81", "RF");
    logger.AddVersion("SW", "1.0");
    logger.AddEquipmentConfig("Port", "RF1", true, "text");
    logger.AddPCConfig("OS", "Linux");
    logger.SetImage("shot", "\"file://C:/1.png", "1.png", "unc");
    logger.SetUUT("id", "sw", "type", "bb", "sn");
    logger.AddTest("Timing", 1);
    logger.SetTestExtendedName("ext");
    logger.SetTestNodeName("node");
    logger.AddDataSetCollection("C", "message");
    logger.AddDataSet(1);
    logger.SetDataSetDuration(20);
    logger.AddInput("Band", "78", "", 1, 16);
    logger.AddResult("Delay", "5", "\xB5s", 1, 10, false);
    logger.SetLimits("1", "9");
    logger.SetLimitStatus(true);
    logger.AddResult("Plot", "\"file://C:/r.png", 0, 10, true);
    logger.AddLink("plot", "C:\\p.png");
    logger.AddDataSetReference(3);
    logger.AddException(CApplicationException(ErrorNames::GENERAL_EXCEPTION, "a < b & \"c\"", "f.cpp", 4));
    logger.EndTest(false, "ERR", "17");
    logger.AddTest("Open");
    logger.AddDataSetCollection();
}

// A document holding the UTF-8 text (null when it does not parse).
inline MSXML2::IXMLDOMDocument2Ptr Parse(const std::string& utf8) {
    MSXML2::IXMLDOMDocument2Ptr document;
    document.CreateInstance("Msxml2.DOMDocument.6.0");
    if (document->loadXML(kora::com::_bstr_t::FromUtf8(utf8)) != kora::com::VARIANT_TRUE)
        return nullptr;
    return document;
}

// The text of the first element of that name in the document, in UTF-8.
inline std::string TextOf(MSXML2::IXMLDOMDocument* document, const char* name) {
    MSXML2::IXMLDOMNodeListPtr list = document->getElementsByTagName(name);
    return list->length() > 0 ? list->item(0)->text().utf8() : std::string("<absent>");
}

// The uncompressed bytes of a gzip file; empty when it cannot be read.
inline std::string ReadGzip(const std::string& path) {
    std::string bytes;
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    char buffer[65536];
    for (int n = 0; (n = gzread(file, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(n));
    gzclose(file);
    return bytes;
}

struct CommandResult {
    int status = -1;
    std::string output;  // standard output and error
};

// Runs xmllint with the arguments (already quoted as needed).
inline CommandResult Xmllint(const std::string& arguments) {
    CommandResult result;
    const std::string command = "xmllint " + arguments + " 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return result;
    char buffer[4096];
    for (std::size_t n = 0; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        result.output.append(buffer, n);
    const int status = pclose(pipe.release());
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace datalog_test
