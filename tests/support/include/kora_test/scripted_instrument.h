#pragma once
// An in-process instrument for the VISA and GPIB stand-ins and everything
// above them: registered in the endpoint table under a name for its scope, it
// keeps every message it is sent and answers each with what a function gives
// (no answer for an empty text). The test links libkora_platform.so.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "kora/instrument_endpoints.h"

namespace kora_test {

class ScriptedResponder final : public kora::instruments::InstrumentResponder {
  public:
    using Answer = std::function<std::string(const std::string& message)>;

    explicit ScriptedResponder(Answer answer) : answer_(std::move(answer)) {}

    void OnMessage(std::string_view message, kora::instruments::ReplyQueue& replies) override {
        const std::string text(message);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            messages_.push_back(text);
        }
        if (answer_) {
            const std::string reply = answer_(text);
            if (!reply.empty())
                replies.Push(reply);
        }
    }
    void OnDeviceClear() override { ++clears_; }
    std::uint8_t OnSerialPoll() override { return statusByte_; }

    std::vector<std::string> Messages() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }
    int Clears() const { return clears_; }
    void SetStatusByte(std::uint8_t value) { statusByte_ = value; }

  private:
    Answer answer_;
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
    std::atomic<int> clears_{0};
    std::atomic<std::uint8_t> statusByte_{0};
};

// A ScriptedResponder registered under `name` while this object lives.
class ScriptedInstrument {
  public:
    ScriptedInstrument(std::string_view name, ScriptedResponder::Answer answer)
        : responder_(std::make_shared<ScriptedResponder>(std::move(answer))),
          registration_(kora::instruments::RegisterEndpoint(name, responder_)) {}

    bool registered() const { return static_cast<bool>(registration_); }
    ScriptedResponder& responder() const { return *responder_; }
    std::vector<std::string> Messages() const { return responder_->Messages(); }
    // Queues a reply (or part of one) as the instrument would send it later.
    void Reply(std::string_view bytes, bool end = true) const { registration_.Replies().Push(bytes, end); }
    kora::instruments::ReplyQueue& Replies() const { return registration_.Replies(); }

  private:
    std::shared_ptr<ScriptedResponder> responder_;
    kora::instruments::EndpointRegistration registration_;
};

// An answer that gives `reply` to every message holding a '?' and nothing to
// the others, as an SCPI instrument does.
inline ScriptedResponder::Answer AnswerQueries(std::string reply) {
    return [reply = std::move(reply)](const std::string& message) {
        return message.find('?') != std::string::npos ? reply : std::string();
    };
}

}  // namespace kora_test
