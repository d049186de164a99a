/*
 * Keeps the last error code of the calling thread and turns codes into English text. Callers store
 * a code when they fail and return false or null; the reason is then fetched by a separate call.
 */
#include "platform/svcctl/svcctl.h"

namespace {
// One value per thread, 0 until something is set. Read it on the thread whose call failed, before
// another failure there replaces it.
thread_local uint32_t lastError = 0;
}

uint32_t SvcGetLastError() { return lastError; }
void SvcSetLastError(uint32_t code) { lastError = code; }

std::string SvcErrorText(uint32_t code)
{
    switch (code) {
    case SVC_ERROR_ACCESS_DENIED: return "Access is denied.";
    case SVC_ERROR_INVALID_PARAMETER: return "The parameter is incorrect.";
    case SVC_ERROR_SERVICE_REQUEST_TIMEOUT:
        return "The service did not respond to the start or control request in a timely fashion.";
    case SVC_ERROR_SERVICE_ALREADY_RUNNING: return "An instance of the service is already running.";
    case SVC_ERROR_SERVICE_DISABLED:
        return "The service cannot be started, either because it is disabled or because it has no "
               "enabled devices associated with it.";
    case SVC_ERROR_SERVICE_DOES_NOT_EXIST: return "The specified service does not exist as an installed service.";
    case SVC_ERROR_SERVICE_NOT_ACTIVE: return "The service has not been started.";
    case SVC_ERROR_FAILED_SERVICE_CONTROLLER_CONNECT:
        return "The service process could not connect to the service controller.";
    case SVC_ERROR_SERVICE_EXISTS: return "The specified service already exists.";
    case SVC_ERROR_RPC_S_SERVER_UNAVAILABLE: return "The RPC server is unavailable.";
    case 50: return "The request is not supported.";           // share log-in on this system
    case 1200: return "The specified device name is invalid.";  // no administrative share
    // An unlisted code gives an empty text, so a caller that wants a message must handle that case
    // itself.
    default: return "";
    }
}
