// Session updates and their answers. They are served by that part of the
// connection; until then a request is refused as not sent and an answer is
// logged and dropped.
#include "TepConnectionObject.h"

#include "TepConnectionSupport.h"

using tepconn::logger;

int32_t TepConnectionObject::refuseRequest(const char* operation) {
    LOG4CXX_WARN(logger(), "TepConnectionObject::" << operation << "() : not sent, this connection does not serve "
                                                                   "the request yet; m_tepToRepresent='"
                                                   << m_tepToRepresent.c_str() << "'.");
    vor::setLastError(new VorErrorInfo(tepconn::TASK_NOT_SENT, TEP_LOCATION, "", operation, vor::ArgList()));
    return tepconn::TASK_NOT_SENT;
}

void TepConnectionObject::dropAnswer(const char* method) {
    LOG4CXX_DEBUG(logger(), "TepConnectionObject::" << method << "() : not handled yet, dropped; m_tepToRepresent='"
                                                    << m_tepToRepresent.c_str() << "'.");
}

int32_t TepConnectionObject::updateSession(const Ref<ISSN>&, const Ref<IVorContext>&) {
    return refuseRequest("updateSession");
}

void TepConnectionObject::UpdateSessionResult(Owned<IVorErrorInfo>, Owned<ACE_CString>, uint32_t, Owned<uint32_t>) {
    dropAnswer("UpdateSessionResult");
}
