// The XRAL_ functions of the RF-test commands and the calibration-path query:
// the name line, the handle's RF-test object, its operation. The caller's
// outputs are handed on as they are: in batch mode they are filled later.
#include "DiagFtmCellular.h"
#include "XRAL_Api.h"
#include "XRal_ApiSupport.h"

namespace {

// The name line through XRal_LogApiCall, then the handle's RF-test object.
DiagFtmCellular* Resolve(XRAL_HANDLE handle, const char* name) {
    // The name is logged before the lookup, so a call on a handle without an object still leaves
    // its line. The result can be null, and each caller tests it before use.
    XRal_LogApiCall(handle, LOG_C_HIGH_LEVEL_START, name, 0);
    return XRal_GetDiagFtmCellular(handle);
}

}  // namespace

extern "C" {

// The value is read into a local and reaches the caller's pointer only after the operation
// succeeded; on failure this function leaves the output untouched and writes no result line.
std::uint8_t XRAL_DIAG_READ_ESN_F(XRAL_HANDLE handle, std::uint32_t* esn) {
    return XRal_Guarded([&] {
        DiagFtmCellular* object = Resolve(handle, "XRAL_DIAG_READ_ESN_F");
        std::uint32_t value = 0;
        if (object == nullptr || !object->DIAG_READ_ESN_F(value))
            return false;
        XRal_Put(esn, value);
        // The log line prints the local, not the caller's pointer, so it does not depend on what
        // was passed for the output.
        XRal_LogApiResultText(handle, "XRAL_DIAG_READ_ESN_F( piESN = 0x%x )", value);
        return true;
    });
}

// Resolve is not used here because the log line carries the argument as well as the name. The
// order is the same: the line first, then the lookup. The flag is handed on as given, without
// being reduced to 0 or 1.
std::uint8_t XRAL_FTM_RF_SET_SELFTEST_MODE(XRAL_HANDLE handle, std::uint8_t enable) {
    return XRal_Guarded([&] {
        XRal_LogApiText(handle, "XRAL_FTM_RF_SET_SELFTEST_MODE(iEnableFlag = %d)", enable);
        DiagFtmCellular* object = XRal_GetDiagFtmCellular(handle);
        return object != nullptr && object->FTM_RF_SET_SELFTEST_MODE(enable);
    });
}

// The three output pointers go straight to the object, with no locals in between as the ESN read
// has. A local would be gone by the time a batched answer is written. For the same reason the
// caller's response list and both status words must stay alive until that answer has been
// delivered, and a true result in batch mode does not mean they are filled yet.
std::uint8_t XRAL_FTM_RF_TEST_CMD_RADIO_CONFIGURE(XRAL_HANDLE handle, std::uint32_t selectorA,
                                                  std::uint32_t selectorB,
                                                  const FTM_RF_TEST_PROPERTY_LIST* request,
                                                  FTM_RF_TEST_PROPERTY_LIST* response,
                                                  std::uint32_t* ftmErrorCode, std::uint32_t* secondStatus) {
    return XRal_Guarded([&] {
        DiagFtmCellular* object = Resolve(handle, "XRAL_FTM_RF_TEST_CMD_RADIO_CONFIGURE");
        // The null test has to stand first: && stops there, so the operation is never called on a
        // missing object. The caller gets the same false for a missing object as for a failed
        // operation, and with a missing object nothing is written to the outputs.
        return object != nullptr && object->FTM_RF_TEST_CMD_RADIO_CONFIGURE(
                                        selectorA, selectorB, request, response, ftmErrorCode, secondStatus);
    });
}

// Both selectors and the request pointer are passed on unchecked and in the order received; this
// layer gives them no meaning of its own. The outputs need the same lifetime as in the radio
// configuration.
std::uint8_t XRAL_FTM_RF_TEST_CMD_RX_MEASURE(XRAL_HANDLE handle, std::uint32_t selectorA,
                                             std::uint32_t selectorB,
                                             const FTM_RF_TEST_PROPERTY_LIST* request,
                                             FTM_RF_TEST_PROPERTY_LIST* response, std::uint32_t* ftmErrorCode,
                                             std::uint32_t* secondStatus) {
    return XRal_Guarded([&] {
        DiagFtmCellular* object = Resolve(handle, "XRAL_FTM_RF_TEST_CMD_RX_MEASURE");
        return object != nullptr && object->FTM_RF_TEST_CMD_RX_MEASURE(selectorA, selectorB, request,
                                                                       response, ftmErrorCode, secondStatus);
    });
}

// Has the same parameter list as the receive measurement, so the compiler would not notice if the
// two operations were swapped; the logged name and the method called must be kept in step by hand.
std::uint8_t XRAL_FTM_RF_TEST_CMD_TX_CONTROL(XRAL_HANDLE handle, std::uint32_t selectorA,
                                             std::uint32_t selectorB,
                                             const FTM_RF_TEST_PROPERTY_LIST* request,
                                             FTM_RF_TEST_PROPERTY_LIST* response, std::uint32_t* ftmErrorCode,
                                             std::uint32_t* secondStatus) {
    return XRal_Guarded([&] {
        DiagFtmCellular* object = Resolve(handle, "XRAL_FTM_RF_TEST_CMD_TX_CONTROL");
        return object != nullptr && object->FTM_RF_TEST_CMD_TX_CONTROL(selectorA, selectorB, request,
                                                                       response, ftmErrorCode, secondStatus);
    });
}

std::uint8_t XRAL_FTM_RF_TEST_CMD_COMMAND_CAPABILITY_QUERY(XRAL_HANDLE handle, std::uint32_t selectorA,
                                                           std::uint32_t selectorB,
                                                           const FTM_RF_TEST_PROPERTY_LIST* request,
                                                           FTM_RF_TEST_PROPERTY_LIST* response,
                                                           std::uint32_t* ftmErrorCode,
                                                           std::uint32_t* secondStatus) {
    // The closure takes the parameters by reference, but what is handed to the object are the
    // pointer values themselves, so a later write goes to the caller's memory and not to this
    // function's frame.
    return XRal_Guarded([&] {
        DiagFtmCellular* object = Resolve(handle, "XRAL_FTM_RF_TEST_CMD_COMMAND_CAPABILITY_QUERY");
        return object != nullptr && object->FTM_RF_TEST_CMD_COMMAND_CAPABILITY_QUERY(
                                        selectorA, selectorB, request, response, ftmErrorCode, secondStatus);
    });
}

// This command takes no selectors; the request list alone describes what is asked.
std::uint8_t XRAL_FTM_RF_TEST_CMD_QUERY_RECOMMENDED_RADIO_ALLOCATION(XRAL_HANDLE handle,
                                                                     const FTM_RF_TEST_PROPERTY_LIST* request,
                                                                     FTM_RF_TEST_PROPERTY_LIST* response,
                                                                     std::uint32_t* ftmErrorCode,
                                                                     std::uint32_t* secondStatus) {
    return XRal_Guarded([&] {
        DiagFtmCellular* object = Resolve(handle, "XRAL_FTM_RF_TEST_CMD_QUERY_RECOMMENDED_RADIO_ALLOCATION");
        return object != nullptr && object->FTM_RF_TEST_CMD_QUERY_RECOMMENDED_RADIO_ALLOCATION(
                                        request, response, ftmErrorCode, secondStatus);
    });
}

// Unlike the receive measurement, this one has no selector parameters, so the two signatures are
// not interchangeable.
std::uint8_t XRAL_FTM_RF_TEST_CMD_TX_MEASURE(XRAL_HANDLE handle, const FTM_RF_TEST_PROPERTY_LIST* request,
                                             FTM_RF_TEST_PROPERTY_LIST* response, std::uint32_t* ftmErrorCode,
                                             std::uint32_t* secondStatus) {
    return XRal_Guarded([&] {
        DiagFtmCellular* object = Resolve(handle, "XRAL_FTM_RF_TEST_CMD_TX_MEASURE");
        return object != nullptr &&
               object->FTM_RF_TEST_CMD_TX_MEASURE(request, response, ftmErrorCode, secondStatus);
    });
}

// The return value tells only whether the object accepted or completed the operation; the
// handset's own verdict is carried separately by the two status words.
std::uint8_t XRAL_FTM_RF_TEST_CMD_WAIT_TRIGGER(XRAL_HANDLE handle, const FTM_RF_TEST_PROPERTY_LIST* request,
                                               FTM_RF_TEST_PROPERTY_LIST* response,
                                               std::uint32_t* ftmErrorCode, std::uint32_t* secondStatus) {
    return XRal_Guarded([&] {
        DiagFtmCellular* object = Resolve(handle, "XRAL_FTM_RF_TEST_CMD_WAIT_TRIGGER");
        return object != nullptr &&
               object->FTM_RF_TEST_CMD_WAIT_TRIGGER(request, response, ftmErrorCode, secondStatus);
    });
}

// The two result bytes come in the order B, then A, both in this signature and in the object's
// method. Both have the same type, so an exchange would compile and silently swap the caller's
// values.
std::uint8_t XRAL_FTM_SET_TRM_ANT_PORT_STATE(XRAL_HANDLE handle, std::uint8_t portState, std::uint8_t* byteB,
                                             std::uint8_t* byteA) {
    return XRal_Guarded([&] {
        DiagFtmCellular* object = Resolve(handle, "XRAL_FTM_SET_TRM_ANT_PORT_STATE");
        // Locals serve here because the values are copied out before returning. Both outputs are
        // written together after success, so a failure leaves neither of them changed by this
        // function.
        std::uint8_t b = 0;
        std::uint8_t a = 0;
        if (object == nullptr || !object->FTM_SET_TRM_ANT_PORT_STATE(portState, b, a))
            return false;
        XRal_Put(byteB, b);
        XRal_Put(byteA, a);
        return true;
    });
}

// The last output is an information word, where the test commands above have a second status. It
// is passed as a pointer like the others and must outlive the call in batch mode.
std::uint8_t XRAL_FTM_UNIFIED_TX_INFO_QUERY(XRAL_HANDLE handle, const FTM_RF_TEST_PROPERTY_LIST* request,
                                            FTM_RF_TEST_PROPERTY_LIST* response, std::uint32_t* ftmErrorCode,
                                            std::uint32_t* infoWord) {
    return XRal_Guarded([&] {
        DiagFtmCellular* object = Resolve(handle, "XRAL_FTM_UNIFIED_TX_INFO_QUERY");
        return object != nullptr &&
               object->FTM_UNIFIED_TX_INFO_QUERY(request, response, ftmErrorCode, infoWord);
    });
}

// There is no error-code output here: all the answer goes into the one result structure, and a
// false return is the only sign of failure this function gives. With no object for the handle, the
// structure keeps its former contents.
std::uint8_t XRAL_FTM_GET_UNIFIED_TX_RX_CAL_PATH_INFO(XRAL_HANDLE handle,
                                                      const FTM_RF_TEST_PROPERTY_LIST* request,
                                                      FTM_UNIFIED_TX_RX_CAL_PATH_INFO* result) {
    return XRal_Guarded([&] {
        DiagFtmCellular* object = Resolve(handle, "XRAL_FTM_GET_UNIFIED_TX_RX_CAL_PATH_INFO");
        return object != nullptr && object->FTM_GET_UNIFIED_TX_RX_CAL_PATH_INFO(request, result);
    });
}

}  // extern "C"
