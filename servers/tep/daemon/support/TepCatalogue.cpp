#include "servers/tep/daemon/support/TepCatalogue.h"

#include "base/KeloI18n.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

namespace tep {

ACE_CString catalogueText(int32_t messageId, const vor::ArgList& arguments) {
    IVorErrorInfo* kept = vor::takeLastError();
    ACE_CString text = vor::formatMessageArgs(messageId, arguments);
    vor::setLastError(kept);
    return text.length() > 0 ? text : ACE_CString("ERROR");
}

VOR_LOGGER_REF(workloadLogger, "workload")

void logWorkload(int32_t messageId, const vor::ArgList& arguments) {
    if (log4cxx::Logger::isDebugEnabledFor(workloadLogger()))
        LOG4CXX_DEBUG(workloadLogger(), catalogueText(messageId, arguments).c_str());
}

}  // namespace tep
