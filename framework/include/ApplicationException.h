#pragma once
// CApplicationException: the shared framework's exception. It carries an error
// name (ErrorNames.h), a message text and the place of the failure, derives a
// coarse category from the error name and can report itself.
//
// Every library that carries the framework holds its own hidden copy of this
// class, with its own category sets and its own report sink. The class derives
// from nothing, not even std::exception, so only a handler for it (or a
// catch-all) catches it; it is unrelated to CBRIX_Exception.

#include <cstdint>
#include <string>

// Where Report sends its text. The framework's global repository and UI manager
// fill this in (SetApplicationExceptionReporter); until then Report writes its
// text to the standard error stream.
class IApplicationExceptionReporter {
  public:
    virtual ~IApplicationExceptionReporter() = default;

    // Reaches the UI manager and the repository and answers the repository's
    // "suppressModalDlg" (false when the key is absent). May throw what the
    // repository throws while it loads; Report then shows nothing.
    virtual bool IsModalDialogSuppressed() = 0;

    // Shows text in a modal error message box with an OK button and waits.
    virtual void ShowModalError(const std::string& text) = 0;

    // The UI manager's LogError.
    virtual void LogError(const std::string& text, bool newline) = 0;
};

// Installs the report sink of this library (null restores the default) and
// returns the one it replaces. The sink must outlive its installation.
IApplicationExceptionReporter* SetApplicationExceptionReporter(IApplicationExceptionReporter* reporter);
IApplicationExceptionReporter* GetApplicationExceptionReporter();

class CApplicationException {
  public:
    // The first construction in a library fills the library's category sets.
    // file is the source that raised the error, line -1 when no place is given.
    CApplicationException(const std::string& errorName, const std::string& text, const std::string& file = {},
                          std::int32_t line = -1, const std::string& functionInfo = {});
    CApplicationException(const CApplicationException& other);
    CApplicationException& operator=(const CApplicationException& other);
    virtual ~CApplicationException();

    // Error name, ":  ", text, and, when the line is not -1, a line break,
    // "   Function info: ", the file, "  Line: " and the line. Shown in a modal
    // message box unless the repository suppresses it, then always logged as an
    // error line.
    virtual void Report();

    virtual std::string GetErrorName() const;
    virtual std::string GetText() const;
    virtual std::string GetFunctionInfo() const;
    virtual void SetErrorName(const std::string& errorName);
    virtual void SetText(const std::string& text);
    virtual void SetFunctionInfo(const std::string& functionInfo);

    // The file, and the line through the out argument (-1 when none).
    virtual std::string GetFile(std::int32_t& line) const;

    // Looks the error name up in the category sets; it keeps no result.
    virtual void CheckCategory() const;

    // 1 call, 2 measurement, 3 test environment, 4 phone, 0 any other name; the
    // sets are tested in that order.
    virtual std::int32_t GetCategory() const;

    // "GENERAL_EXCEPTION", "CALL_EXCEPTION", "MEASUREMENT_EXCEPTION",
    // "TESTENVIRONMENT_EXCEPTION", "PHONE_EXCEPTION"; "UNKNOWN" for any other
    // category number.
    virtual std::string GetCategoryName() const;

    // Other spellings of GetFile that callers use: the file with the line
    // through an int, and the file written into the caller's text.
    std::string GetFileAndLine(std::int32_t& line) const { return GetFile(line); }
    std::string& GetLocation(std::string& file, std::int32_t& line) const {
        file = GetFile(line);
        return file;
    }

    // The text Report shows and logs.
    std::string GetReportText() const;

  private:
    std::string m_ErrorName;
    std::string m_Text;
    std::string m_FunctionInfo;
    std::string m_File;
    std::int32_t m_Line;
};
