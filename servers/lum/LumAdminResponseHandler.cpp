#include "LumAdminResponseHandler.h"

LumAdminResponseHandler* LumAdminResponseHandler::instance() { return LumAdminResponseHandlerSingleton::instance(); }
