#include "TepCatalogue.h"

#include "KeloI18n.h"
#include "VorException.h"

namespace tep {

ACE_CString catalogueText(int32_t messageId, const vor::ArgList& arguments) {
    IVorErrorInfo* kept = vor::takeLastError();
    ACE_CString text = vor::formatMessageArgs(messageId, arguments);
    vor::setLastError(kept);
    return text.length() > 0 ? text : ACE_CString("ERROR");
}

log4cxx::LoggerPtr workloadLogger() {
    static log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("workload");
    return instance;
}

void logWorkload(int32_t messageId, const vor::ArgList& arguments) {
    if (workloadLogger()->isDebugEnabled())
        LOG4CXX_DEBUG(workloadLogger(), catalogueText(messageId, arguments).c_str());
}

}  // namespace tep
