/*
 * Serves queries that arrive as JSON text: the request is parsed, its "cmd" member picks a worker
 * object, and that worker fills the answer or the error value. The NV workers reach the handset
 * through the diag object of the port in "diagId", starting that port if it isn't running, while
 * the settings worker only edits connection flags in the shared store. The error value is 0 on
 * success and 1 on failure, and it is the one to check, because the return codes don't tell a
 * failed item access from a good one.
 */
#include "Wenk_GenericQuery.h"

#include <memory>

#include "Wenk_Intf_DB.h"
#include "Wenk_Intf_Diag.h"
#include "Wenk_Service.h"

namespace {

constexpr std::int32_t kJsonTextFlags = 3;  // NvReturnFlag JSON_TEXT

// Missing integers count as 0.
int IntOf(JSON_DATA& request, const char* name) {
    int value = 0;
    if (!request.GetInt(name, value))
        value = 0;
    return value;
}

}  // namespace

CWenk_Intf_Diag* get_or_start_diag(std::int32_t port) {
    return Wenk::GetOrStartDiag(port);
}

// The comparison is exact and case-sensitive, so the command strings must match what clients send,
// spelling included. The caller owns the returned object; null means the command is unknown.
IGenericQueryWorker* create_query_worker(JSON_DATA& request) {
    const std::string command = request.GetValueText("cmd");
    if (command == "nvGetItemDefintion")
        return new CGENERIC_QUERY::CNvGetItemDefintion();
    if (command == "nvReadItem")
        return new CGENERIC_QUERY::CNvReadItem();
    if (command == "nvSetItem")
        return new CGENERIC_QUERY::CNvSetItem();
    if (command == "SetDiagDefaultParams")
        return new CGENERIC_QUERY::CSetDefaultInitializeServiceParam();
    return nullptr;
}

std::int32_t CGenericQuery::Run(const std::string& request, std::string& answer, std::int32_t& error) {
    JSON_DATA document;
    document.Read(request);
    error = 0;
    // The unique_ptr takes over the worker made by create_query_worker, so it is freed on each way
    // out, exceptions included.
    std::unique_ptr<IGenericQueryWorker> worker(create_query_worker(document));
    if (!worker) {
        error = 1;
        return 0;
    }
    return worker->Run(document, answer, error);
}

// Returns 1 even for an unknown command, where CGenericQuery::Run itself returns 0; callers learn
// of that failure from error alone.
std::int32_t run_generic_query(const std::string& request, std::string& answer, std::int32_t& error) {
    CGenericQuery query;
    query.Run(request, answer, error);
    return 1;
}

namespace CGENERIC_QUERY {

std::int32_t CNvGetItemDefintion::Run(JSON_DATA& request, std::string& answer, std::int32_t& error) {
    const int port = IntOf(request, "diagId");
    const std::string item = request.GetValueText("nvItemNameOrId");
    CWenk_Intf_Diag* diag = get_or_start_diag(port);
    if (diag == nullptr || diag->nv_get_item_definition(answer, item) == 0)
        error = 1;
    return 1;
}

std::int32_t CNvReadItem::Run(JSON_DATA& request, std::string& answer, std::int32_t& error) {
    const int port = IntOf(request, "diagId");
    const std::string item = request.GetValueText("nvItemNameOrId");
    const int subscription = IntOf(request, "subscriptionId");
    const int index = IntOf(request, "index");
    Rvo::NvData data;
    Rvo::NvReturns returns;
    // Asks for the JSON text form, since parsedJson is the one field of the result that is passed
    // on as the answer.
    returns.__set_flags(static_cast<Rvo::NvReturnFlags::type>(kJsonTextFlags));
    CWenk_Intf_Diag* diag = get_or_start_diag(port);
    if (diag == nullptr) {
        error = 1;
        return 1;
    }
    // The index goes out as a signed byte, so only -128 to 127 pass unchanged.
    if (diag->nv_read_item(data, item, subscription, static_cast<std::int8_t>(index), returns) == 0)
        error = 1;
    answer = data.parsedJson;
    return 1;
}

std::int32_t CNvSetItem::Run(JSON_DATA& request, std::string&, std::int32_t& error) {
    const int port = IntOf(request, "diagId");
    const std::string item = request.GetValueText("nvItemNameOrId");
    const std::string values = request.GetValueText("valueList");
    const int subscription = IntOf(request, "subscriptionId");
    CWenk_Intf_Diag* diag = get_or_start_diag(port);
    if (diag == nullptr || diag->nv_set_item(item, values, subscription) == 0)
        error = 1;
    return 1;
}

std::int32_t CSetDefaultInitializeServiceParam::Run(JSON_DATA& request, std::string&, std::int32_t&) {
    CWenk_Intf_DB* store = GetWenkStore();
    if (store == nullptr)
        return 1;
    // Starts from the current flags, so a request naming just "openVstrPort" keeps the other two
    // settings as they were.
    ConnectionFlags flags = store->get_connection_flags();
    // A missing member leaves its default.
    bool value = false;
    if (request.GetBool("enableHDLCOnly", value))
        flags.enableHdlcOnly = value;
    if (request.GetBool("enableVstrConf", value))
        flags.enableDefaultVstrConfiguration = value;
    if (request.GetBool("openVstrPort", value))
        flags.openVstrPort = value;
    store->set_connection_flags(flags);
    return 1;
}

}  // namespace CGENERIC_QUERY
