#include "LumMsgConvertorFactory.h"

#include "LumMsgSchemaConvertor.h"

#include <log4cxx/logger.h>

namespace {
log4cxx::LoggerPtr lumMsgConvertorFactoryLogger() {
    static log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("lum.adminManager.LumMsgConvertorFactory");
    return instance;
}

const int32_t MESSAGE_NONE = 0;
const int32_t MESSAGE_SESSIONS = 1;
const int32_t MESSAGE_TASKS = 2;
}  // namespace

int32_t LumMsgConvertorFactory::NoopConvertor::ConvertedMsg(ACE_CString& out, const ACE_CString& in) {
    if (&out != &in) out = in;
    return 0;
}

LumMsgConvertorFactory* LumMsgConvertorFactory::instance() {
    // Made once under the language's own guard: administration workers may
    // ask for it first at the same time, and a pointer published without
    // one may be seen before the object it names is whole.
    static LumMsgConvertorFactory factory;
    return &factory;
}

Ref<LumIMsgConvertor> LumMsgConvertorFactory::getConvertor(int32_t messageType, int32_t toVersion,
                                                           int32_t fromVersion) {
    std::lock_guard<std::mutex> guard(lock_);
    if (toVersion == fromVersion) return Ref<LumIMsgConvertor>(new NoopConvertor());
    Ref<LumIMsgConvertor>& entry = cache_[messageType][toVersion][fromVersion];
    if (entry) return entry;
    switch (messageType) {
    case MESSAGE_NONE:
        entry = new NoopConvertor();
        break;
    case MESSAGE_SESSIONS:
        entry = new LumMsgSchemaConvertor(LumMsgSchemaConvertor::SESSION, toVersion, fromVersion);
        break;
    case MESSAGE_TASKS:
        entry = new LumMsgSchemaConvertor(LumMsgSchemaConvertor::TASK, toVersion, fromVersion);
        break;
    default:
        LOG4CXX_INFO(lumMsgConvertorFactoryLogger(), "LumMsgConvertorFactory::getConvertor()" << ": " << "Unsupported message type:"
                                                                          << messageType);
        cache_[messageType][toVersion].erase(fromVersion);
        return Ref<LumIMsgConvertor>(new NoopConvertor());
    }
    return entry;
}
