#include "servers/tep/daemon/service/CommandResp.h"

namespace tep {

CommandResp::CommandResp(uint32_t resultKind, ServiceMethod serviceMethod, int32_t code)
    : CommandResp(resultKind, nullptr, serviceMethod, code, ACE_Allocator::instance()) {}

CommandResp::CommandResp(uint32_t resultKind, IVorErrorInfo* failure, ServiceMethod serviceMethod, int32_t code)
    : CommandResp(resultKind, failure, serviceMethod, code, ACE_Allocator::instance()) {}

CommandResp::CommandResp(uint32_t resultKind, IVorErrorInfo* failure, ServiceMethod serviceMethod, int32_t code,
                         ACE_Allocator* texts)
    : kind(resultKind),
      error(failure),
      serviceId(texts),
      instanceInfo(texts),
      serviceName(texts),
      method(serviceMethod),
      controlCode(code) {}

CommandResp::~CommandResp() {
    delete error;
}

void CommandResp::setError(IVorErrorInfo* replacement) {
    if (replacement == error) return;
    delete error;
    error = replacement;
}

void CommandResp::lendServiceTexts(const ACE_CString& id, const ACE_CString& name) {
    // Without release the string points at the text and never frees it.
    serviceId.set(id.c_str(), id.length(), false);
    serviceName.set(name.c_str(), name.length(), false);
}

}  // namespace tep
