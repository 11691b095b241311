/*
 * Carries an error name, text and source place, sorts the name into a category and reports the
 * failure. The category is not stored: it is looked up on each request in sets shared by all
 * exceptions of the library. Reporting goes through one replaceable sink, held as a plain pointer
 * that this code never deletes, and falls back to stderr while none is installed.
 */
#include "ApplicationException.h"

#include <atomic>
#include <cstdio>
#include <iterator>
#include <set>

#include "ErrorNames.h"

namespace {

// The library's four category sets, filled from the category lists the first
// time an exception is built here. A function-local static: the fill runs once
// even when two threads build their first exceptions together, and no
// construction at load time can reach the sets before they exist.
struct CategorySets {
    // The position is the category number less one, so the order of CATEGORY_LISTS fixes the
    // numbers that GetCategory returns.
    std::set<std::string> sets[4];

    CategorySets() {
        // Each list must end with a null pointer, which is what stops the inner loop, and there
        // may be no more lists than the four sets.
        for (std::size_t i = 0; i < std::size(ErrorNames::CATEGORY_LISTS); ++i) {
            for (const char* const* entry = ErrorNames::CATEGORY_LISTS[i]; *entry != nullptr; ++entry) {
                sets[i].insert(*entry);
            }
        }
    }
};

const CategorySets& Categories() {
    static const CategorySets categories;
    return categories;
}

// The atomic guards only the pointer; a sink must still outlive any Report that has already
// fetched it.
std::atomic<IApplicationExceptionReporter*> g_reporter{nullptr};

}  // namespace

IApplicationExceptionReporter* SetApplicationExceptionReporter(IApplicationExceptionReporter* reporter) {
    // Swapping in one step hands back exactly the sink that was replaced, so a caller can restore
    // it later.
    return g_reporter.exchange(reporter);
}

IApplicationExceptionReporter* GetApplicationExceptionReporter() {
    return g_reporter.load();
}

CApplicationException::CApplicationException(const std::string& errorName, const std::string& text,
                                             const std::string& file, std::int32_t line,
                                             const std::string& functionInfo)
    : m_File(file), m_Line(line) {
    // Fills the sets now rather than at the first category query.
    Categories();
    CApplicationException::SetText(text);
    CApplicationException::SetErrorName(errorName);
    CApplicationException::SetFunctionInfo(functionInfo);
}

CApplicationException::CApplicationException(const CApplicationException& other) = default;
CApplicationException& CApplicationException::operator=(const CApplicationException& other) = default;
CApplicationException::~CApplicationException() = default;

std::string CApplicationException::GetReportText() const {
    std::string report = m_ErrorName + ":  " + m_Text;
    if (m_Line != -1) {
        report += "\n   Function info: ";
        report += m_File;
        report += "  Line: ";
        report += std::to_string(m_Line);
    }
    return report;
}

void CApplicationException::Report() {
    // The sink is fetched once, so a replacement during the report does not split it between two
    // sinks.
    IApplicationExceptionReporter* reporter = GetApplicationExceptionReporter();
    if (reporter == nullptr) {
        // No framework to report to yet: the error line goes to stderr.
        const std::string line = GetReportText() + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
        return;
    }
    // Asked before anything is shown; if it throws, the exception leaves Report and the text is
    // neither shown nor logged.
    const bool suppressed = reporter->IsModalDialogSuppressed();
    const std::string text = GetReportText();
    if (!suppressed) {
        reporter->ShowModalError(text);
    }
    reporter->LogError(text, true);
}

std::string CApplicationException::GetErrorName() const {
    return m_ErrorName;
}

std::string CApplicationException::GetText() const {
    return m_Text;
}

std::string CApplicationException::GetFunctionInfo() const {
    return m_FunctionInfo;
}

void CApplicationException::SetErrorName(const std::string& errorName) {
    m_ErrorName = errorName;
}

void CApplicationException::SetText(const std::string& text) {
    m_Text = text;
}

void CApplicationException::SetFunctionInfo(const std::string& functionInfo) {
    m_FunctionInfo = functionInfo;
}

std::string CApplicationException::GetFile(std::int32_t& line) const {
    line = m_Line;
    return m_File;
}

void CApplicationException::CheckCategory() const {
    // The lookup has no effect; GetCategory answers the category.
    static_cast<void>(GetCategory());
}

std::int32_t CApplicationException::GetCategory() const {
    const CategorySets& categories = Categories();
    for (std::size_t i = 0; i < std::size(categories.sets); ++i) {
        // The first match wins: a name in both the second and the fourth set gives 2. SetErrorName
        // therefore changes the category at the next call.
        if (categories.sets[i].count(m_ErrorName) != 0) {
            return static_cast<std::int32_t>(i) + 1;
        }
    }
    return ErrorNames::CATEGORY_GENERAL;
}

std::string CApplicationException::GetCategoryName() const {
    return ErrorNames::CategoryName(GetCategory());
}
