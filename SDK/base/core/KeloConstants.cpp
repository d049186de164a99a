#include "AppErrorAttributes.h"
#include "KeloEntryPoints.h"

// The named constants of libkelobase.so: time-out limits and the attribute
// and parameter names the API, the session manager and services share.
extern "C" {

const int32_t TIMEOUT_INFINITE = -1;

int32_t __constTimeoutInfinite(void) { return TIMEOUT_INFINITE; }
int32_t __constTimeoutMax(void) { return 31556926; }
int32_t __constTimeoutMin(void) { return 0; }
const char* __constSessionMetadataAttr(void) { return "sessionTag"; }
const char* __constAppErrorCode(void) { return kelo::ATTR_APP_ERROR_CODE; }
const char* __constAppErrorMsg(void) { return kelo::ATTR_APP_ERROR_MSG; }
const char* __constAppErrorType(void) { return kelo::ATTR_APP_ERROR_TYPE; }
const char* __constIsAppErrorAttached(void) { return kelo::ATTR_IS_APP_ERROR_ATTACHED; }
int32_t __constNullLength(void) { return -1; }
const char* __constTaskTagAttr(void) { return "taskTag"; }
const char* __constSessionPriorityAttr(void) { return "sessionPriority"; }
const char* __constSessionServiceNameAttr(void) { return "serviceName"; }
const char* __constApplyDebugAction(void) { return kelo::ATTR_APPLY_DEBUG_ACTION; }

}  // extern "C"
