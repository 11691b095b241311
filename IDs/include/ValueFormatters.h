#pragma once
// Value formatters of the shared vocabulary and the value-to-text functions
// behind them. Each formatter is a ValueFormatter (IDRecords.h): it replaces
// the whole output text.
//
// Band and technology values are printed with the band helper's names.
// RxChainTypeToName, RFPortTypeToName and ToString_Rx_Selected_Rx_Chain throw
// CApplicationException ("GENERAL_EXCEPTION") for a value outside their table
// and then leave the output text untouched; every other formatter has a
// fallback text and never fails.
//
// The algorithm library links the variant kora::ids_formatters_algorithm, whose
// FormatCallbackEventValue only knows -1 and leaves the text alone otherwise.

#include <cstdint>
#include <string>

#include "IDRecords.h"

// The handset's receive chain types, first and second generation.
enum class RX_CHAIN_TYPE : std::int32_t {
    PRIM = 0,
    SEC = 1,
    DIVERSITY = 2,
    NA = 3,
    SEC_OFS = 4,
    ENH_SEC = 5
};
enum class RX_CHAIN_TYPE_V2 : std::int32_t {
    PRIM = 0,
    SEC = 1,
    DUAL = 2,
    NA = 3,
    SEC_OFS = 4,
    ENH_SEC = 5,
    SHDR = 6
};

// RF port types of a tester connection.
enum class RF_PORT_ENUM : std::int32_t { RF_IN_OUT = 0, RF_OUT = 1 };

// Two-state formatters (one byte).
void FormatOnOffValue(const std::int32_t* value, std::string* text);
void FormatYesNoValue(const std::int32_t* value, std::string* text);
void FormatSlopeValue(const std::int32_t* value, std::string* text);
void FormatPrintOutCheckValue(const std::int32_t* value, std::string* text);

// Integer formatters.
void FormatTriggerTypeValue(const std::int32_t* value, std::string* text);
void FormatPhoneResetMethodValue(const std::int32_t* value, std::string* text);
void FormatFreqDeterminationValue(const std::int32_t* value, std::string* text);
void FormatBandValue(const std::int32_t* value, std::string* text);
void FormatTechnologyValue(const std::int32_t* value, std::string* text);
void FormatCallbackEventValue(const std::int32_t* value, std::string* text);
void FormatRxChainTypeValue(const std::int32_t* value, std::string* text);
void FormatRxChainTypeDualValue(const std::int32_t* value, std::string* text);
void FormatRFPortTypeValue(const std::int32_t* value, std::string* text);
void ToString_Rx_Selected_Rx_Chain(const std::int32_t* value, std::string* text);

// Value-to-text functions.
std::string CallbackEventToName(std::int32_t event);
std::string RxChainTypeToName(RX_CHAIN_TYPE type);
std::string RxChainTypeToName(RX_CHAIN_TYPE_V2 type);
std::string RFPortTypeToName(RF_PORT_ENUM port);
