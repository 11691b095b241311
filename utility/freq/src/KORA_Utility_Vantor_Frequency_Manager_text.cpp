// Text conversions and statistics of the frequency manager.

#include <cmath>
#include <cstring>

#include "FrequencyManager_tables.h"
#include "FrequencyManager_text.h"
#include "KORA_LogServices.h"
#include "KORA_Utility_Vantor_Frequency_Manager.h"

namespace {

// Copies text into a buffer of size bytes, always terminated; a text that
// does not fit is cut on a UTF-8 boundary. Nothing is written for a null
// buffer or a size below 1.
void CopyBounded(char* buffer, int size, const char* text) {
    if (buffer == nullptr || size < 1) {
        return;
    }
    const int length = kora::freq::CutLength(text, static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, text, static_cast<std::size_t>(length));
    buffer[length] = '\0';
}

}  // namespace

void KORA_Utility_Vantor_Frequency_Manager::ReliabilityIndicator_ENUM_to_String(
    KORA_LogServicesHelper* log, KORA_EQUIP_MEAS_RELIABILITY_TYPE value, char* name, int nameSize,
    char* shortText, int shortTextSize) {
    const kora::freq::ReliabilityText& texts =
        value >= 0 && static_cast<std::size_t>(value) < kora::freq::kReliabilityCount
            ? kora::freq::kReliabilityTexts[value]
            : kora::freq::kReliabilityOther;
    CopyBounded(name, nameSize, texts.name);
    CopyBounded(shortText, shortTextSize, texts.shortText);
    if (texts.explanation != nullptr && log != nullptr) {
        log->Log("%s", texts.explanation);
    }
}

void KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_ActionType_ToString(int actionType, std::string& text) {
    text = actionType >= 0 && static_cast<std::size_t>(actionType) < kora::freq::kActionTypeCount
               ? kora::freq::kActionTypeTexts[actionType]
               : kora::freq::kUnknownText;
}

void KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_PathType_ToString(unsigned int pathType,
                                                                        std::string& text) {
    text = pathType < kora::freq::kPathTypeCount ? kora::freq::kPathTypeTexts[pathType]
                                                 : kora::freq::kUnknownText;
}

void KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_SigPathCapability_ToString(unsigned int mask,
                                                                                 std::string& text) {
    text.clear();
    for (std::size_t bit = 0; bit < kora::freq::kSigPathCapabilityBitCount; ++bit) {
        if ((mask & (1U << bit)) != 0U) {
            text += kora::freq::kSigPathCapabilityWords[bit];
        }
    }
}

void KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_ErrorDescription_ToString(unsigned char error,
                                                                                std::string& text) {
    text = error < kora::freq::kErrorDescriptionCount ? kora::freq::kErrorDescriptions[error]
                                                      : kora::freq::kUnknownErrorDescription;
}

double KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_Calculate_StdDev(std::vector<double> values) {
    // Population deviation; no values give 0 / 0, not a number.
    const double count = static_cast<double>(values.size());
    double sum = 0.0;
    for (double value : values) {
        sum += value;
    }
    const double mean = sum / count;
    double squares = 0.0;
    for (double value : values) {
        squares += (value - mean) * (value - mean);
    }
    return std::sqrt(squares / count);
}
