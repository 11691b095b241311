/*
 * Turns each callback into one line of text, so a test can compare a whole run of notifications
 * with a list of expected strings. An override passes its own name and its arguments, in parameter
 * order, to Record, which formats them with CallText and appends the result to calls. The order of
 * calls is therefore the order of delivery. The vector has no lock, so a test that has
 * notifications delivered on another thread must make sure that thread is done before it reads
 * them.
 */
#pragma once
// A callback handler that records every notification it gets as
// "name(arg, arg)" (CallText); it throws for a data queue named "throw".

#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ClientCallback.h"
#include "ServiceBusIdl.h"

namespace sbtest {

// "name(arg, arg)", each argument as a stream prints it (records by their
// text form, enumerations and bools as numbers).
template <class... Args>
std::string CallText(const char* name, const Args&... args) {
    // A fresh stream has default formatting, so true prints as 1 and false as 0. Strings go in
    // without quotes or escapes: an argument that itself holds ", " looks the same as two
    // arguments.
    std::ostringstream out;
    out << name << '(';
    // Empty for the first argument only; the fold sets it to ", " after each one. With 5 and 9 the
    // stream gets "5", then ", 9", and with no arguments the text is just "name()".
    const char* separator = "";
    ((out << separator << args, separator = ", "), ...);
    out << ')';
    return out.str();
}

// Each override must record under the callback's exact name, since tests compare that text.
class RecordingHandler : public Rvo::ClientCallbackIf {
  public:
    // Only ever appended to here, so a handler used for several messages keeps the calls of all of
    // them.
    std::vector<std::string> calls;

    void onMessage(const Rvo::LogLevel::type level, const std::string& location, const std::string& title,
                   const std::string& description) override {
        Record("onMessage", level, location, title, description);
    }
    void onDeviceConnected(const Rvo::DeviceInfo& device) override { Record("onDeviceConnected", device); }
    void onDeviceDisconnected(const Rvo::DeviceInfo& device) override { Record("onDeviceDisconnected", device); }
    // The mode goes in as it came, with no check that it is a known member, so an unexpected
    // number shows up in the text.
    void onDeviceModeChange(const std::int64_t deviceHandle, const Rvo::DeviceMode::type mode) override {
        Record("onDeviceModeChange", deviceHandle, mode);
    }
    void onProtocolAdded(const Rvo::DeviceInfo& device, const Rvo::ProtocolInfo& protocol) override {
        Record("onProtocolAdded", device, protocol);
    }
    void onProtocolRemoved(const Rvo::DeviceInfo& device, const Rvo::ProtocolInfo& protocol) override {
        Record("onProtocolRemoved", device, protocol);
    }
    void onProtocolStateChange(const std::int64_t protocolHandle, const Rvo::ProtocolState::type state) override {
        Record("onProtocolStateChange", protocolHandle, state);
    }
    void onProtocolFlowControlStatusChange(const std::int64_t protocolHandle, const Rvo::Direction::type direction,
                                           const Rvo::FlowControlStatus::type flowControlStatus) override {
        Record("onProtocolFlowControlStatusChange", protocolHandle, direction, flowControlStatus);
    }
    void onProtocolLockStatusChange(const std::int64_t protocolHandle, const Rvo::LockStatus& lockStatus) override {
        Record("onProtocolLockStatusChange", protocolHandle, lockStatus);
    }
    void onMissingPakrinHashFile(const std::int64_t protocolHandle, const std::string& missingFileGuid) override {
        Record("onMissingPakrinHashFile", protocolHandle, missingFileGuid);
    }
    void onLogSessionMissingPakrinHashFile(const std::string& logSession, const std::int64_t protocolHandle,
                                           const std::string& missingFileGuid) override {
        Record("onLogSessionMissingPakrinHashFile", logSession, protocolHandle, missingFileGuid);
    }
    void onAsyncResponse(const std::int64_t protocolHandle, const std::int64_t transactionId) override {
        Record("onAsyncResponse", protocolHandle, transactionId);
    }
    void onDataQueueUpdated(const std::string& queueName, const std::int32_t queueSize) override {
        // Recorded before the throw, so the failing call still leaves its entry in calls and a
        // test can see that it was delivered.
        Record("onDataQueueUpdated", queueName, queueSize);
        if (queueName == "throw") {
            throw std::runtime_error("handler failed");
        }
    }
    // The flag prints as a number: view "v" of size 4, not finished, becomes "onDataViewUpdated(v,
    // 4, 0)".
    void onDataViewUpdated(const std::string& viewName, const std::int32_t viewSize, const bool finished) override {
        Record("onDataViewUpdated", viewName, viewSize, finished);
    }
    void onServiceAvailable(const std::string& serviceName, const std::int64_t deviceHandle) override {
        Record("onServiceAvailable", serviceName, deviceHandle);
    }
    void onServiceEnded(const std::string& serviceName, const std::int64_t deviceHandle) override {
        Record("onServiceEnded", serviceName, deviceHandle);
    }
    void onServiceEvent(const std::string& serviceName, const std::int64_t eventId, const std::string& event) override {
        Record("onServiceEvent", serviceName, eventId, event);
    }
    void onPakrinStateUpdated(const std::int64_t protocolHandle, const Rvo::PakrinState::type state) override {
        Record("onPakrinStateUpdated", protocolHandle, state);
    }

  private:
    template <class... Args>
    void Record(const char* name, const Args&... args) {
        // The arguments are turned into text at once, so nothing here depends on their lifetime
        // after the callback returns.
        calls.push_back(CallText(name, args...));
    }
};

}  // namespace sbtest
