#include "servers/repositoryService/keloDeployLib/DeployMessages.h"

#include "base/KeloI18n.h"
#include "base/VorException.h"
#include "servers/repositoryService/keloDeployLib/deployutils.h"

#include <cerrno>
#include <string>

namespace deployment {

ACE_CString catalogueText(int32_t messageId, const vor::ArgList& arguments) {
    IVorErrorInfo* kept = vor::takeLastError();
    ACE_CString text;
    if (KeloI18n::instance()->i18n(messageId, arguments, text) != 0 || text.length() == 0) text = "ERROR";
    vor::setLastError(kept);
    return text;
}

void logCatalogue(const log4cxx::LoggerPtr& logger, int32_t messageId, const vor::ArgList& arguments) {
    LOG4CXX_ERROR(logger, catalogueText(messageId, arguments).c_str());
}

void raise(int32_t code, const char* unit, long line, const vor::ArgList& arguments) {
    vor::setLastError(new VorErrorInfo(code, vor::location(unit, line), "", "", arguments));
}

ACE_CString lastSystemError() { return deployutils::systemError(errno); }

ACE_CString decimal(long value) { return ACE_CString(std::to_string(value).c_str()); }

}  // namespace deployment
