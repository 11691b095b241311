#pragma once
// Helpers of the framework tests: a repository whose messages go to a UI
// manager of the test's own (all four outputs on until configured), the lines
// of a buffer, and Windows paths as files.

#include <sstream>
#include <string>
#include <vector>

#include "GlobalRepository.h"
#include "UIManager.h"
#include "kora/winpath.h"
#include "kora_test/test_files.h"

namespace framework_test {

// The lines of a text, without their line breaks.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The bytes of a file named by a Windows path; empty when it cannot be read.
inline std::string ReadWindowsFile(const std::string& windowsPath) {
    return kora_test::ReadFileBytes(kora::win32::WindowsToNativePath(windowsPath));
}

// A repository of the test (empty, not loaded) that reports to a UI manager of
// the test which was never configured, so every line it gets is kept.
struct ObservedRepository {
    CUIManagerV1_0 ui;
    CGlobalRepositoryV1_0 repository;

    ObservedRepository() { repository.SetUIManager(&ui); }
    ObservedRepository(const ObservedRepository&) = delete;
    ObservedRepository& operator=(const ObservedRepository&) = delete;

    std::vector<std::string> Debug() const { return Lines(ui.Buffer(CUIManagerV1_0::Stream::Debug)); }
    std::vector<std::string> Errors() const { return Lines(ui.Buffer(CUIManagerV1_0::Stream::Error)); }
    void ClearMessages() { ui.ClearLogFiles(); }
};

}  // namespace framework_test
