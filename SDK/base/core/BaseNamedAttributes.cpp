#include "BaseNamedAttributes.h"

#include "ApiTraceScope.h"
#include "InterfaceIds.h"
#include "KeloAPI.h"
#include "KeloConfigManager.h"
#include "ObjectLock.h"

#include <sstream>

namespace kelo {

namespace {
const char* const BASE_NAMED_ATTRIBUTES_UNIT = BaseNamedAttributes::SOURCE_NAME;

const log4cxx::LoggerPtr& baseNamedAttributesLogger() {
    static log4cxx::LoggerPtr attributesLogger = log4cxx::Logger::getLogger("api.base.BaseNamedAttributes");
    return attributesLogger;
}

const char SET_STRING[] = "BaseNamedAttributes::setStringAttribute()";
const char SET_INT64[] = "BaseNamedAttributes::setInt64Attribute()";
}  // namespace

int32_t BaseNamedAttributes::QueryInterface(const char* iid, void** out) {
    return answerQuery(iid, out, {{IID_INamedAttributes, static_cast<INamedAttributes*>(this)}}, BASE_NAMED_ATTRIBUTES_UNIT);
}

void BaseNamedAttributes::store(const char* traceName, const char* name, const std::string& value) {
    {
        ObjectLock lock(objectLock(), BASE_NAMED_ATTRIBUTES_UNIT, __LINE__);
        attributes_[name] = value;
    }
    if (baseNamedAttributesLogger()->isDebugEnabled()) {
        std::ostringstream line;
        line << traceName << "(" << static_cast<const void*>(this) << ") ... client sets attribute <" << name
             << "> as <" << value << ">.";
        LOG4CXX_DEBUG(baseNamedAttributesLogger(), line.str());
    }
}

void BaseNamedAttributes::remove(const char* name) {
    ObjectLock lock(objectLock(), BASE_NAMED_ATTRIBUTES_UNIT, __LINE__);
    attributes_.erase(name);
}

int32_t BaseNamedAttributes::setStringAttribute(const char* name, const char* value) {
    return runBoundary(BASE_NAMED_ATTRIBUTES_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace(SET_STRING, baseNamedAttributesLogger(), this);
        if (!name) raise(KELO_E_NULL_ARGUMENT, "name", BASE_NAMED_ATTRIBUTES_UNIT, __LINE__);
        if (!value) {
            remove(name);
            return 0;
        }
        KeloAPI::getConfigManager()->validate(name, value);
        store(SET_STRING, name, value);
        return 0;
    });
}

int32_t BaseNamedAttributes::setInt64Attribute(const char* name, int64_t value) {
    return runBoundary(BASE_NAMED_ATTRIBUTES_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace(SET_INT64, baseNamedAttributesLogger(), this);
        if (!name) raise(KELO_E_NULL_ARGUMENT, "name", BASE_NAMED_ATTRIBUTES_UNIT, __LINE__);
        remove(name);
        KeloAPI::getConfigManager()->validate(name, value);
        store(SET_INT64, name, std::to_string(value));
        return 0;
    });
}

void BaseNamedAttributes::notImplemented(long line) {
    raiseLogged(baseNamedAttributesLogger(), KELO_E_NOT_IMPLEMENTED,
                catalogueText(messageIdOf(KELO_E_NOT_IMPLEMENTED), vor::ArgList(),
                              "This feature is not implemented in the underlying object"),
                BASE_NAMED_ATTRIBUTES_UNIT, line);
}

int32_t BaseNamedAttributes::reserved1(void*, void*) {
    return runBoundary(BASE_NAMED_ATTRIBUTES_UNIT, __LINE__, [&]() -> int32_t { notImplemented(__LINE__); });
}

int32_t BaseNamedAttributes::reserved2(void*, void*, void*) {
    return runBoundary(BASE_NAMED_ATTRIBUTES_UNIT, __LINE__, [&]() -> int32_t { notImplemented(__LINE__); });
}

int32_t BaseNamedAttributes::reserved3(void*, void*, void*) {
    return runBoundary(BASE_NAMED_ATTRIBUTES_UNIT, __LINE__, [&]() -> int32_t { notImplemented(__LINE__); });
}

void BaseNamedAttributes::exportAttributes(std::vector<std::string>& names, std::vector<std::string>& values) {
    ObjectLock lock(objectLock(), BASE_NAMED_ATTRIBUTES_UNIT, __LINE__);
    for (const auto& entry : attributes_) {
        names.push_back(entry.first);
        values.push_back(entry.second);
    }
}

}  // namespace kelo
