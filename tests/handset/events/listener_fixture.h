#pragma once
// A packet listener with its three queues and a text log at every level,
// fed packets as the transport delivers them, and the lines of its log.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "XRalEventListener.h"
#include "kora_test/test_files.h"

namespace handset_test {

class ListenerTest : public ::testing::Test {
  protected:
    ListenerTest() {
        std::filesystem::create_directories(folder_.Root());
        const std::string relative =
            std::filesystem::relative(folder_ / "listener.txt", kora_test::TestRoot());
        name_ = "C:\\" + relative;
        log_.SetFileName(name_.c_str());
        log_.SetTextLogging(true);
        log_.SetLevelMask(0xFFFF);
        listener_.SetTextLog(&log_);
    }
    void Feed(const std::vector<std::uint8_t>& packet) {
        listener_.HandleEvent(static_cast<std::int32_t>(packet.size()), packet.data(), 0, 0, 0, 0);
    }
    // The text after the time stamp of every line written so far.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        const std::string text = kora_test::ReadFileBytes(folder_ / "listener.txt");
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end - at);
            lines.push_back(line.substr(line.find('\t') + 1));
            at = end + 1;
        }
        return lines;
    }
    bool HasLine(const std::string& text) const {
        for (const auto& line : Lines()) {
            if (line == text)
                return true;
        }
        return false;
    }

    kora_test::ScratchFolder folder_;
    std::string name_;
    CXRalPacketQueue async_{4096};
    CXRalPacketQueue responses_{4096};
    CXRalPacketQueue records_{4096, CXRalPacketQueue::SlotKind::EventRecord};
    DataLogFileHandler log_;
    CXRalEventListener listener_{&async_, &responses_, &records_};
};

}  // namespace handset_test
