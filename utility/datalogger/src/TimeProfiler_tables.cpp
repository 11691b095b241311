// The profile-class names of the time profiler: bits 0 to 15 name the classes
// of the test framework, bits 16 to 31 the log categories of the handset-control
// library. The three unused bits share one text.
#include "TimeProfiler_tables.h"

namespace TimeProfilerTables {
namespace {
constexpr char kPlaceholder[] = "PLACEHOLDER";
}  // namespace

const char* const PROFILE_CLASS_NAMES[32] = {
    "OTHER",                       // 0
    "ALG_MGR",                     // 1
    "ALG",                         // 2
    "MEAS_MGR",                    // 3
    "CALL_MGR",                    // 4
    "CALL",                        // 5
    "PHONE",                       // 6
    "IEEE488",                     // 7
    "TEST_ENV_MGR",                // 8
    "SIG_GEN",                     // 9
    "IEEE488_RD",                  // 10
    "IEEE488_WR",                  // 11
    "RF_LINK_MGR",                 // 12
    kPlaceholder,                  // 13
    kPlaceholder,                  // 14
    kPlaceholder,                  // 15
    "BRIX_LOG_IO",                 // 16
    "BRIX_LOG_FN",                 // 17
    "BRIX_LOG_RET",                // 18
    "BRIX_LOG_ASYNC",              // 19
    "BRIX_LOG_ERR",                // 20
    "BRIX_LOG_IO_AHDLC",           // 21
    "BRIX_LOG_FN_AHDLC",           // 22
    "BRIX_LOG_RET_AHDLC",          // 23
    "BRIX_LOG_INF_AHDLC",          // 24
    "BRIX_LOG_C_HIGH_LEVEL_START", // 25
    "BRIX_LOG_IO_DEV",             // 26
    "BRIX_LOG_FN_DEV",             // 27
    "BRIX_LOG_RET_DEV",            // 28
    "BRIX_LOG_INF_DEV",            // 29
    "BRIX_LOG_C_HIGH_LEVEL_STOP",  // 30
    "LOG_LEVEL_TRANSLATE_ERROR",   // 31
};

}  // namespace TimeProfilerTables
