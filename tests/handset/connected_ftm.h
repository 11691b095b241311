#pragma once
// A connection to the handset simulator with its FTM side (embedded
// sequencer, RF-test commands, calibration paths), and helpers for property
// lists and for what the simulator's transcript says it answered.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FTM_RF_Test_Types.h"
#include "connected_handset.h"
#include "kora_sim/handset_ftm.h"

namespace handset_test {

// A property list on the heap (6,148 bytes), filled with 0xCC past its count
// so that a copy beyond what was answered shows.
inline std::unique_ptr<FTM_RF_TEST_PROPERTY_LIST> PropertyList(
    const std::vector<std::pair<std::uint32_t, std::uint64_t>>& properties = {}) {
    auto list = std::make_unique<FTM_RF_TEST_PROPERTY_LIST>();
    std::memset(list.get(), 0xCC, sizeof *list);
    list->count = static_cast<std::uint32_t>(properties.size());
    for (std::size_t i = 0; i < properties.size(); ++i) {
        list->properties[i].type = properties[i].first;
        list->properties[i].value = properties[i].second;
    }
    return list;
}

inline std::uint32_t Le32(const Bytes& bytes, std::size_t at) {
    return kora::sim::GetLe32(bytes, at);
}

// The property `index` of a caller's list.
inline std::pair<std::uint32_t, std::uint64_t> PropertyOf(const FTM_RF_TEST_PROPERTY_LIST& list,
                                                          std::size_t index) {
    const std::uint32_t type = list.properties[index].type;
    const std::uint64_t value = list.properties[index].value;
    return {type, value};
}

// The answer of a mode-105 command as the caller's outputs must hold it:
// error code, second status and the list (count and properties).
struct RfTestOutputs {
    std::uint32_t error = 0;
    std::uint32_t status = 0;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> properties;
};

inline RfTestOutputs OutputsOfAnswer(const Bytes& answer, std::size_t countAt = 30) {
    RfTestOutputs out;
    out.error = Le32(answer, 18);
    out.status = Le32(answer, 26);
    const std::uint32_t count = Le32(answer, countAt);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = countAt + 4 + 12 * std::size_t{i};
        out.properties.emplace_back(Le32(answer, at),
                                    Le32(answer, at + 4) | (std::uint64_t{Le32(answer, at + 8)} << 32));
    }
    return out;
}

inline std::vector<std::pair<std::uint32_t, std::uint64_t>> PropertiesOf(
    const FTM_RF_TEST_PROPERTY_LIST& list) {
    std::vector<std::pair<std::uint32_t, std::uint64_t>> out;
    const std::uint32_t count = list.count;
    for (std::uint32_t i = 0; i < count; ++i)
        out.push_back(PropertyOf(list, i));
    return out;
}

// The answers the simulator's sequencer gave, by sequence id, from its
// transcript notes ("sequencer record id=N").
inline std::map<std::uint32_t, Bytes> RecordAnswers(kora::sim::HandsetModel& model) {
    std::map<std::uint32_t, Bytes> answers;
    const std::string prefix = "sequencer record id=";
    for (const auto& entry : model.GetTranscript().OfKind(kora::sim::TranscriptEntry::Kind::Note)) {
        if (entry.text.rfind(prefix, 0) == 0)
            answers[static_cast<std::uint32_t>(std::stoul(entry.text.substr(prefix.size())))] = entry.bytes;
    }
    return answers;
}

inline Bytes HexBytes(const std::string& hex) {
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return bytes;
}

class ConnectedFtm : public ConnectedHandset {
  protected:
    // Requests since `mark` that start with the sequencer's FTM header.
    std::vector<Bytes> SequencerRequestsSince(std::size_t mark) const {
        std::vector<Bytes> found;
        for (const Bytes& request : RequestsSince(mark)) {
            if (request.size() > 4 && request[0] == 0x4B && request[1] == 0x0B && request[2] == 0x25 &&
                request[3] == 0x00)
                found.push_back(request);
        }
        return found;
    }

    kora::sim::FtmHandset ftm_{model_};
};

}  // namespace handset_test
