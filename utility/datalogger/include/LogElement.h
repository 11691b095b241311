#pragma once
// The element model of the XML data log: the base of every log element, with
// its stopwatch and local-time source; the date-and-time element; and the
// serialisation of a tree to UTF-8 text.
//
// The log is a tree: a root test collection with the station records (tester,
// image, unit under test) and its tests; each test holds data-set collections
// of data sets; each data set its inputs, outputs (results with limits, and
// links), references to other data sets and its exceptions. Every value is
// text. Each element writes itself under a parent node of a DOM document
// (through CXMLDomHelper only) and reads itself back from a node; a read of a
// node whose name is not the element's reads nothing and leaves every value as
// it was. Readers take each value from the place its writer put it: the
// element's own attributes and its direct children.
//
// Time follows the platform clocks (GetTickCount64 for the stopwatch, in
// milliseconds; GetLocalTime for dates and times), so a test clock drives both.
//
// A DOM failure (a value holding a character XML cannot carry, say) raises the
// COM error exception; what was added to the document until then stays in it.

#include <cstdint>
#include <string>
#include <vector>

#include "XMLDomHelper.h"

class DateTimeLog;

// The local date and time as zero-filled decimal texts (seconds, minutes,
// hours, day and month to width 2, the year to width 4; nothing is cut).
struct LocalTimeText {
    std::string seconds;
    std::string minutes;
    std::string hours;
    std::string day;
    std::string month;
    std::string weekday;  // 0 (Sunday) to 6, width 2
    std::string year;
};

class LocalTimeSource {
  public:
    LocalTimeText Now() const;
};

class ILogElement {
  public:
    ILogElement() = default;
    ILogElement(const ILogElement&) = default;
    ILogElement(ILogElement&&) = default;
    ILogElement& operator=(const ILogElement&) = default;
    ILogElement& operator=(ILogElement&&) = default;
    virtual ~ILogElement() = default;

    // Adds the element's XML as the last child of the parent.
    virtual void Write(CXMLDomHelper& document, MSXML2::IXMLDOMNode* parent) = 0;
    // Fills the element from the node (null reads nothing).
    virtual void Read(CXMLDomHelper& document, MSXML2::IXMLDOMNode* node) = 0;

    // Starts the stopwatch when it is idle and then sets the Date and the
    // Start time of `timing`; nothing when it runs already.
    void StartTiming(DateTimeLog& timing);
    // When the stopwatch runs: takes a lap and sets the Stop time and the
    // Duration since the start of `timing`; nothing when it is idle.
    void StopTiming(DateTimeLog& timing);
    // Milliseconds since the stopwatch started; 0 while it is idle.
    double ElapsedMilliseconds() const;
    bool IsTimed() const { return m_stopwatchState == kRunning; }

  protected:
    // The element interface of a node (null for a null node or another kind).
    static MSXML2::IXMLDOMElementPtr ElementOf(MSXML2::IXMLDOMNode* node);
    // Whether the node is named `name` (exactly, case-sensitively).
    static bool IsNamed(CXMLDomHelper& document, MSXML2::IXMLDOMNode* node, const char* name);

  private:
    static constexpr std::int32_t kIdle = 0;
    static constexpr std::int32_t kRunning = 1;

    bool StartStopwatch();
    bool LapStopwatch();

    LocalTimeSource m_localTime;
    std::int32_t m_stopwatchState = kIdle;
    std::uint64_t m_stopwatchStart = 0;
    std::vector<std::uint64_t> m_laps;
};

// Start, stop and duration of a timed element and its date, as texts. Writing
// fills every field in place with leading zeros (HH, MM, SS, DD to width 2, MS
// to 3, YYYY to 4; empty becomes all zeros; longer values stay as they are).
class DateTimeLog : public ILogElement {
  public:
    static constexpr const char TimeName[] = "Time";
    static constexpr const char DateName[] = "Date";

    struct Clock {
        std::string HH;
        std::string MM;
        std::string SS;
        std::string MS;
    };
    struct Day {
        std::string MM;
        std::string DD;
        std::string YYYY;
    };

    // "Time" (Start, Stop with HH, MM, SS; Duration with MS, SS, MM, HH),
    // then "Date" (MM, DD, YYYY), both under the parent.
    void Write(CXMLDomHelper& document, MSXML2::IXMLDOMNode* parent) override;
    // From a "Time" node the three clocks, from a "Date" node the day; an
    // owner calls it once with each.
    void Read(CXMLDomHelper& document, MSXML2::IXMLDOMNode* node) override;

    Clock m_Start;
    Clock m_Stop;
    Clock m_Duration;
    Day m_Date;
};

// The tree below `element` (the root collection) written under a "source"
// document element of a new document; the document's XML text in UTF-8
// replaces `output`, which stays as it was when that text is empty.
void SerializeToXml(ILogElement& element, std::string& output);

// Pass and fail, as the log writes them: a data item "Status" = "PASS" or
// "FAIL" inside "PassFail" under the parent.
void WritePassFail(CXMLDomHelper& document, MSXML2::IXMLDOMNode* parent, bool passed);
// The status a "PassFail" child of the node gives (1 when its item's value is
// exactly "PASS", else 0), or `unchanged` when the node has no such child.
std::int32_t ReadPassFail(CXMLDomHelper& document, MSXML2::IXMLDOMNode* node, std::int32_t unchanged);
