#pragma once
// Generic NV queries: a JSON request names its command in "cmd"; a worker
// of that command reads its parameters from the request (by name, anywhere
// in the tree), runs it against the port's diag object and leaves a JSON
// answer text.
//
//   "nvGetItemDefintion"    diagId, nvItemNameOrId             the definition
//   "nvReadItem"            diagId, nvItemNameOrId,            the item's
//                           subscriptionId, index              parsedJson
//   "nvSetItem"             diagId, nvItemNameOrId,            no answer
//                           valueList, subscriptionId
//   "SetDiagDefaultParams"  enableHDLCOnly, enableVstrConf,    no answer (the
//                           openVstrPort                       store's defaults)
//
// The command must match exactly. Missing integers count as 0, missing texts
// as empty; a missing boolean leaves its default unchanged.
//
// Errors: error 1 (result 0) for a missing or unknown command; error 1 when
// the port's diag object cannot be started, and error 1 when the port's NV
// operation reports failure (the answer then keeps what the operation
// wrote, for an NV read the record's parsedJson as filled).

#include <cstdint>
#include <string>

#include "Wenk_Json.h"

class CWenk_Intf_Diag;

class IGenericQueryWorker {
  public:
    virtual ~IGenericQueryWorker() = default;
    // Every worker returns 1.
    virtual std::int32_t Run(JSON_DATA& request, std::string& answer, std::int32_t& error) = 0;
};

namespace CGENERIC_QUERY {

class CNvGetItemDefintion : public IGenericQueryWorker {
  public:
    std::int32_t Run(JSON_DATA& request, std::string& answer, std::int32_t& error) override;
};

class CNvReadItem : public IGenericQueryWorker {
  public:
    std::int32_t Run(JSON_DATA& request, std::string& answer, std::int32_t& error) override;
};

class CNvSetItem : public IGenericQueryWorker {
  public:
    std::int32_t Run(JSON_DATA& request, std::string& answer, std::int32_t& error) override;
};

class CSetDefaultInitializeServiceParam : public IGenericQueryWorker {
  public:
    std::int32_t Run(JSON_DATA& request, std::string& answer, std::int32_t& error) override;
};

}  // namespace CGENERIC_QUERY

class CGenericQuery {
  public:
    virtual ~CGenericQuery() = default;
    // The worker's result; 0 with error 1 for a missing or unknown command.
    virtual std::int32_t Run(const std::string& request, std::string& answer, std::int32_t& error);
};

// The worker of the request's "cmd", or null.
IGenericQueryWorker* create_query_worker(JSON_DATA& request);
// The port's diag object, its diag service started first when there is
// none; null when it cannot be started.
CWenk_Intf_Diag* get_or_start_diag(std::int32_t port);
// Runs one query; always 1.
std::int32_t run_generic_query(const std::string& request, std::string& answer, std::int32_t& error);
