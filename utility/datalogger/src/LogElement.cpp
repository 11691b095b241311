/*
 * Supplies what the log elements share: a stopwatch, local time as text, and the XML form of
 * times, dates and pass results. StartTiming starts the stopwatch and stamps the date and start
 * time; StopTiming, which works only after that, stamps the stop time and the duration.
 * DateTimeLog pads those texts when it is written and takes them back from two sibling nodes.
 * SerializeToXml runs an element's Write under a root node and returns the DOM's text.
 */
#include "LogElement.h"

#include <cstdio>
#include <utility>

#include "DataSetLogs.h"
#include "kora/msxml_build.h"
#include "kora/win32_time.h"

using MSXML2::IXMLDOMElementPtr;
using MSXML2::IXMLDOMNode;

namespace {

// Pads with zeros to at least `width` digits and never cuts a longer number, so 7 at width 2 gives
// "07" and 2024 at width 2 would stay "2024".
std::string ZeroFilled(unsigned value, int width) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*u", width, value);
    return text;
}

// Leading zeros up to `width`; a longer value stays as it is.
void Fill(std::string& value, std::size_t width) {
    if (value.size() < width)
        value.insert(0, width - value.size(), '0');
}

}  // namespace

// One GetLocalTime call feeds all the fields, so they belong to the same instant. The values are
// passed by position and are all strings, so a swapped pair would still compile.
LocalTimeText LocalTimeSource::Now() const {
    kora::win32::SYSTEMTIME now{};
    kora::win32::GetLocalTime(&now);
    return LocalTimeText{ZeroFilled(now.wSecond, 2), ZeroFilled(now.wMinute, 2), ZeroFilled(now.wHour, 2),
                         ZeroFilled(now.wDay, 2),    ZeroFilled(now.wMonth, 2),  ZeroFilled(now.wDayOfWeek, 2),
                         ZeroFilled(now.wYear, 4)};
}

// ---- ILogElement -------------------------------------------------------------

bool ILogElement::StartStopwatch() {
    // Only an idle stopwatch starts; a second start is refused and keeps the first start tick.
    if (m_stopwatchState != kIdle)
        return false;
    m_stopwatchStart = kora::win32::GetTickCount64();
    m_stopwatchState = kRunning;
    return true;
}

// A lap leaves the state at running, so laps can follow one another and the elapsed time keeps
// counting from the start.
bool ILogElement::LapStopwatch() {
    if (m_stopwatchState != kRunning)
        return false;
    m_laps.push_back(kora::win32::GetTickCount64());
    return true;
}

// Gives 0 when the stopwatch is not running, so a caller cannot tell that from a start in the same
// tick.
double ILogElement::ElapsedMilliseconds() const {
    if (m_stopwatchState != kRunning)
        return 0.0;
    // Seconds, turned into milliseconds.
    return static_cast<double>(kora::win32::GetTickCount64() - m_stopwatchStart) / 1000.0 * 1000.0;
}

void ILogElement::StartTiming(DateTimeLog& timing) {
    // If the stopwatch already runs, the date and start time stamped earlier stay as they are.
    if (!StartStopwatch())
        return;
    const LocalTimeText now = m_localTime.Now();
    timing.m_Date = DateTimeLog::Day{now.month, now.day, now.year};
    timing.m_Start.HH = now.hours;
    timing.m_Start.MM = now.minutes;
    timing.m_Start.SS = now.seconds;
}

void ILogElement::StopTiming(DateTimeLog& timing) {
    // Without a running stopwatch `timing` is left alone, which keeps the times of an untimed
    // element. On a running one a repeated call replaces the stop time and duration, still
    // measured from the first start.
    if (!LapStopwatch())
        return;
    // The duration comes from the tick count and not from the two clock texts, so a change of the
    // local clock in between does not alter it.
    const auto ms = static_cast<std::uint32_t>(ElapsedMilliseconds());
    const LocalTimeText now = m_localTime.Now();
    timing.m_Stop.HH = now.hours;
    timing.m_Stop.MM = now.minutes;
    timing.m_Stop.SS = now.seconds;
    // Splits the milliseconds into parts: 3725042 gives 1 hour, 2 minutes, 5 seconds and 42
    // milliseconds. The texts are not padded here; Write turns them into "01", "02", "05" and
    // "042".
    timing.m_Duration.HH = std::to_string(ms / 3600000u);
    timing.m_Duration.MM = std::to_string(ms / 60000u % 60u);
    timing.m_Duration.SS = std::to_string(ms / 1000u % 60u);
    timing.m_Duration.MS = std::to_string(ms % 1000u);
}

IXMLDOMElementPtr ILogElement::ElementOf(IXMLDOMNode* node) {
    return node ? IXMLDOMElementPtr(node) : nullptr;
}

// The null test has to come first, as it lets Read methods pass on the result of a failed child
// search directly.
bool ILogElement::IsNamed(CXMLDomHelper& document, IXMLDOMNode* node, const char* name) {
    return node != nullptr && document.NodeName(node) == name;
}

// ---- DateTimeLog ---------------------------------------------------------------

void DateTimeLog::Write(CXMLDomHelper& document, IXMLDOMNode* parent) {
    // The padding changes the members themselves, so they stay padded after the write. An empty
    // part becomes all zeros, so an element that was never timed still gets complete Time and Date
    // nodes.
    for (Clock* clock : {&m_Start, &m_Stop, &m_Duration}) {
        Fill(clock->HH, 2);
        Fill(clock->MM, 2);
        Fill(clock->SS, 2);
        Fill(clock->MS, 3);
    }
    Fill(m_Date.MM, 2);
    Fill(m_Date.DD, 2);
    Fill(m_Date.YYYY, 4);

    IXMLDOMElementPtr time = document.CreateChild(parent, TimeName);
    for (const auto& [name, clock] : {std::pair{"Start", &m_Start}, std::pair{"Stop", &m_Stop}}) {
        IXMLDOMElementPtr element = document.CreateChild(time, name);
        document.AddChildWithText(element, "HH", clock->HH);
        document.AddChildWithText(element, "MM", clock->MM);
        document.AddChildWithText(element, "SS", clock->SS);
    }
    IXMLDOMElementPtr duration = document.CreateChild(time, "Duration");
    document.AddChildWithText(duration, "MS", m_Duration.MS);
    document.AddChildWithText(duration, "SS", m_Duration.SS);
    document.AddChildWithText(duration, "MM", m_Duration.MM);
    document.AddChildWithText(duration, "HH", m_Duration.HH);

    IXMLDOMElementPtr date = document.CreateChild(parent, DateName);
    document.AddChildWithText(date, "MM", m_Date.MM);
    document.AddChildWithText(date, "DD", m_Date.DD);
    document.AddChildWithText(date, "YYYY", m_Date.YYYY);
}

// Fills one half per call, the clocks from a Time node or the date from a Date node, so callers
// read twice. Another node, or null, changes nothing.
void DateTimeLog::Read(CXMLDomHelper& document, IXMLDOMNode* node) {
    if (IsNamed(document, node, TimeName)) {
        for (const auto& [name, clock] : {std::pair{"Start", &m_Start}, std::pair{"Stop", &m_Stop}}) {
            IXMLDOMElementPtr element = document.FirstChildByName(node, name);
            clock->HH = document.DirectChildText(element, "HH");
            clock->MM = document.DirectChildText(element, "MM");
            clock->SS = document.DirectChildText(element, "SS");
        }
        IXMLDOMElementPtr duration = document.FirstChildByName(node, "Duration");
        m_Duration.HH = document.DirectChildText(duration, "HH");
        m_Duration.MM = document.DirectChildText(duration, "MM");
        m_Duration.SS = document.DirectChildText(duration, "SS");
        m_Duration.MS = document.DirectChildText(duration, "MS");
    } else if (IsNamed(document, node, DateName)) {
        m_Date.MM = document.DirectChildText(node, "MM");
        m_Date.DD = document.DirectChildText(node, "DD");
        m_Date.YYYY = document.DirectChildText(node, "YYYY");
    }
}

// ---- text and status -------------------------------------------------------------

void SerializeToXml(ILogElement& element, std::string& output) {
    CXMLDomHelper document;
    MSXML2::IXMLDOMDocumentPtr dom = document.GetDocument();
    // An XML document allows one root element, while some elements write two siblings under their
    // parent, so everything goes below this node.
    MSXML2::IXMLDOMNodePtr source =
        dom->createNode(kora::com::_variant_t(static_cast<std::int32_t>(MSXML2::NODE_ELEMENT)), "source", "");
    dom->appendChild(source);
    element.Write(document, source);
    // The DOM's text in UTF-8 as it is, without its UTF-16 form between.
    std::string xml = kora::msxml::XmlUtf8(dom);
    // An empty result leaves the caller's `output` as it was.
    if (!xml.empty())
        output = std::move(xml);
}

void WritePassFail(CXMLDomHelper& document, IXMLDOMNode* parent, bool passed) {
    IXMLDOMElementPtr passFail = document.CreateChild(parent, "PassFail");
    DataItemLog("Status", passed ? "PASS" : "FAIL").Write(document, passFail);
}

std::int32_t ReadPassFail(CXMLDomHelper& document, IXMLDOMNode* node, std::int32_t unchanged) {
    IXMLDOMElementPtr passFail = document.FirstChildByName(node, "PassFail");
    // A missing PassFail element keeps the caller's value, so "no result" is not turned into a
    // failure.
    if (!passFail)
        return unchanged;
    DataItemLog item;
    item.Read(document, document.FirstChildByName(passFail, DataItemLog::ElementName));
    // Only the exact text "PASS" counts as passed; any other text gives 0.
    return item.m_Value == "PASS" ? 1 : 0;
}
