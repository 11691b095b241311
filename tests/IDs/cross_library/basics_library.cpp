// One of the two test-only libraries; KORA_BASICS_LIBRARY (a or b) names it.

#include <cstring>
#include <string>

#include "ApplicationException.h"
#include "BRIX_Exception.h"
#include "BandHelper.h"
#include "BandHelper_names_tables.h"
#include "ErrorNames.h"
#include "ValueFormatters.h"
#include "basics_library.h"

#define KORA_BASICS_CAT2(a, b) a##b
// The extra level is needed because operands of ## are not macro-expanded. This macro expands
// KORA_BASICS_LIBRARY first and only then pastes, so with the value a, KORA_BASICS_FN(report)
// becomes test_basics_a_report.
#define KORA_BASICS_CAT(a, b) KORA_BASICS_CAT2(a, b)
#define KORA_BASICS_FN(name) KORA_BASICS_CAT(KORA_BASICS_CAT(test_basics_, KORA_BASICS_LIBRARY), _##name)

extern "C" {

const void* KORA_BASICS_FN(rf_mode_table)() {
    return BandHelperNameTables::kRFModeBandTypes.data();
}

const void* KORA_BASICS_FN(call_list)() {
    return ErrorNames::CALL_EXCEPTION_LIST;
}

IApplicationExceptionReporter* KORA_BASICS_FN(set_reporter)(IApplicationExceptionReporter* r) {
    return SetApplicationExceptionReporter(r);
}

void KORA_BASICS_FN(report)(const char* errorName, const char* text) {
    CApplicationException(errorName, text).Report();
}

std::int32_t KORA_BASICS_FN(category_of)(const char* errorName) {
    return CApplicationException(errorName, "").GetCategory();
}

std::size_t KORA_BASICS_FN(format_callback_event)(std::int32_t value, char* out, std::size_t size) {
    // A known starting text shows whether the formatter wrote anything: if it leaves its output
    // alone, the caller gets "previous" back.
    std::string text = "previous";
    FormatCallbackEventValue(&value, &text);
    if (size == 0) {
        return 0;
    }
    // Keeps one byte for the terminator: with size 5 at most 4 characters are copied. Size 0 has
    // returned already, as size - 1 would wrap to a huge value.
    const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return n;
}

void KORA_BASICS_FN(throw_brix)(std::int32_t rfMode) {
    // The converted band is dropped; the call is made for the exception it raises on a mode it
    // cannot convert.
    CBandHelper::RFModeToBandNumber(rfMode);
}

void KORA_BASICS_FN(throw_app)(const char* errorName) {
    throw CApplicationException(errorName, "thrown across", "tests\\cross_library", 7);
}

int KORA_BASICS_FN(catch_brix)(void (*thrower)(std::int32_t), std::int32_t rfMode) {
    try {
        thrower(rfMode);
    } catch (const CBRIX_Exception& e) {
        std::int32_t line = 0;
        // The && order matters: GetLocation sets line before line is compared. A result of -2
        // means the type matched but a field did not.
        return e.GetErrorName() == "GENERAL_EXCEPTION" && e.GetLocation(line).empty() && line == -1 ? 1 : -2;
    } catch (...) {
        return -1;
    }
    return 0;
}

int KORA_BASICS_FN(catch_app)(void (*thrower)(const char*), const char* errorName) {
    try {
        thrower(errorName);
    } catch (const CApplicationException& e) {
        std::int32_t line = 0;
        return e.GetErrorName() == errorName && e.GetText() == "thrown across" &&
                       e.GetFile(line) == "tests\\cross_library" && line == 7
                   ? 1
                   : -2;
    } catch (...) {
        return -1;
    }
    return 0;
}

}  // extern "C"
