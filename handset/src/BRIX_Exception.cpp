/*
 * Carries an error name, a text and the location and line they belong to, and sorts the name into
 * the phone or the general category. The category calls look the name up in one shared, constant
 * table of sets; as those sets are empty, each name counts as general.
 */
#include "BRIX_Exception.h"

#include <set>

#include "ErrorNames.h"

namespace {

// The four category sets of this library's CBRIX_Exception; the fourth is the
// phone-error set. Nothing fills them.
struct BrixCategorySets {
    std::set<std::string> sets[4];
};

// The table is built on the first call, which C++ makes thread-safe, so a lookup works even while
// other static objects are still being constructed.
const BrixCategorySets& Categories() {
    static const BrixCategorySets categories;
    return categories;
}

constexpr std::size_t kPhoneSet = 3;

}  // namespace

CBRIX_Exception::CBRIX_Exception(const std::string& errorName, const std::string& text,
                                 const std::string& location, std::int32_t line)
    : m_ErrorName(errorName), m_Text(text), m_Location(location), m_Line(line) {}

CBRIX_Exception::CBRIX_Exception(const CBRIX_Exception& other) = default;
CBRIX_Exception& CBRIX_Exception::operator=(const CBRIX_Exception& other) = default;
CBRIX_Exception::~CBRIX_Exception() = default;

void CBRIX_Exception::Report() {}

std::string CBRIX_Exception::GetErrorName() const {
    return m_ErrorName;
}

std::string CBRIX_Exception::GetText() const {
    return m_Text;
}

void CBRIX_Exception::SetErrorName(const std::string& errorName) {
    m_ErrorName = errorName;
}

void CBRIX_Exception::SetText(const std::string& text) {
    m_Text = text;
}

// Gives two results: the location as the return value and the line through the reference, whose
// old value is overwritten.
std::string CBRIX_Exception::GetLocation(std::int32_t& line) const {
    line = m_Line;
    return m_Location;
}

void CBRIX_Exception::CheckCategory() const {
    for (const std::set<std::string>& set : Categories().sets) {
        if (set.count(m_ErrorName) != 0) {
            return;
        }
    }
}

bool CBRIX_Exception::IsPhoneException() const {
    return Categories().sets[kPhoneSet].count(m_ErrorName) != 0;
}

std::string CBRIX_Exception::GetCategoryName() const {
    return IsPhoneException() ? ErrorNames::CATEGORY_NAME_PHONE : ErrorNames::CATEGORY_NAME_GENERAL;
}
