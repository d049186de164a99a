#include "BaseErrorInfo.h"

#include "AppErrorAttributes.h"
#include "InterfaceIds.h"

#include <cstring>

namespace kelo {

const char ATTR_APP_ERROR_CODE[] = "appErrorCode";
const char ATTR_APP_ERROR_MSG[] = "appErrorMsg";
const char ATTR_APP_ERROR_TYPE[] = "appErrorType";
const char ATTR_IS_APP_ERROR_ATTACHED[] = "isAppErrorAttached";
const char ATTR_APPLY_DEBUG_ACTION[] = "ApplyDebugAction";

namespace {
const char BASE_ERROR_INFO_UNIT[] = "KeloBaseErrorInfo";

void requirePointer(const void* pointer, const char* what, long line) {
    if (pointer) return;
    reportAssertion(false, what, BASE_ERROR_INFO_UNIT, line);
    throw KELO_E_NULL_ARGUMENT;
}

bool named(const char* name, const char* attribute) { return std::strcmp(name, attribute) == 0; }

void reportUnknownAttribute(const char* name, long line) {
    const std::string description = std::string("BaseErrorInfo::setAttribute [unknown attribute : ") + name + "]";
    reportAssertion(false, description.c_str(), BASE_ERROR_INFO_UNIT, line);
}
}  // namespace

BaseErrorInfo::BaseErrorInfo()
    : code_(KELO_E_UNEXPECTED),
      description_("no description assigned"),
      source_("no source assigned"),
      appErrorCode_(0),
      isAppErrorAttached_(false),
      applyDebugAction_(true) {}

int32_t BaseErrorInfo::createInstance(const char* iid, void** out) {
    return runShortGuard([&]() -> int32_t {
        BaseErrorInfo* object = new (std::nothrow) BaseErrorInfo();
        if (!object) return KELO_E_ALLOCATION;
        object->finalConstruct();
        object->QueryInterface(iid, out);
        object->Release();
        return 0;
    });
}

int32_t BaseErrorInfo::QueryInterface(const char* iid, void** out) {
    return runShortGuard([&]() -> int32_t {
        requirePointer(out, "BaseErrorInfo::QueryInterface[KELO_NULL_PTR != ppv]", __LINE__);
        requirePointer(iid, "BaseErrorInfo::QueryInterface[KELO_NULL_PTR != iid]", __LINE__);
        *out = findInterface(iid, {{IID_IException, static_cast<IException*>(this)}});
        if (!*out) return KELO_E_NO_INTERFACE;
        AddRef();
        return 0;
    });
}

int32_t BaseErrorInfo::getDescription(const char** out) {
    return runShortGuard([&]() -> int32_t {
        requirePointer(out, "BaseErrorInfo::getDescription[KELO_NULL_PTR != description]", __LINE__);
        *out = description_.c_str();
        return 0;
    });
}

int32_t BaseErrorInfo::setDescription(const char* description) {
    return runShortGuard([&]() -> int32_t {
        requirePointer(description, "BaseErrorInfo::setDescription[KELO_NULL_PTR != description]", __LINE__);
        description_ = description;
        return 0;
    });
}

int32_t BaseErrorInfo::unsupportedSlot3(void*) { return KELO_E_NOT_IMPLEMENTED; }
int32_t BaseErrorInfo::unsupportedSlot4(void*) { return KELO_E_NOT_IMPLEMENTED; }
int32_t BaseErrorInfo::unsupportedSlot5() { return KELO_E_NOT_IMPLEMENTED; }

int32_t BaseErrorInfo::getSource(const char** out) {
    return runShortGuard([&]() -> int32_t {
        requirePointer(out, "BaseErrorInfo::getSource[KELO_NULL_PTR != source]", __LINE__);
        *out = source_.c_str();
        return 0;
    });
}

int32_t BaseErrorInfo::setSource(const char* source) {
    return runShortGuard([&]() -> int32_t {
        requirePointer(source, "BaseErrorInfo::setSource[KELO_NULL_PTR != source]", __LINE__);
        source_ = source;
        return 0;
    });
}

int32_t BaseErrorInfo::getCode(int32_t* out) {
    return runShortGuard([&]() -> int32_t {
        requirePointer(out, "BaseErrorInfo::getCode[KELO_NULL_PTR != code]", __LINE__);
        *out = code_;
        return 0;
    });
}

int32_t BaseErrorInfo::setCode(int32_t code) {
    code_ = code;
    return 0;
}

int32_t BaseErrorInfo::getAttribute(const char* name, void* out) {
    return runShortGuard([&]() -> int32_t {
        requirePointer(name, "BaseErrorInfo::getAttribute[KELO_NULL_PTR != name]", __LINE__);
        requirePointer(out, "BaseErrorInfo::getAttribute[KELO_NULL_PTR != value]", __LINE__);
        if (named(name, ATTR_APP_ERROR_CODE))
            *static_cast<int32_t*>(out) = appErrorCode_;
        else if (named(name, ATTR_APP_ERROR_MSG))
            *static_cast<const char**>(out) = appErrorMsg_.c_str();
        else if (named(name, ATTR_APP_ERROR_TYPE))
            *static_cast<const char**>(out) = appErrorType_.c_str();
        else if (named(name, ATTR_IS_APP_ERROR_ATTACHED))
            *static_cast<bool*>(out) = isAppErrorAttached_;
        else if (named(name, ATTR_APPLY_DEBUG_ACTION))
            *static_cast<bool*>(out) = applyDebugAction_;
        else
            reportUnknownAttribute(name, __LINE__);
        return 0;
    });
}

int32_t BaseErrorInfo::setAttribute(const char* name, const void* value) {
    return runShortGuard([&]() -> int32_t {
        requirePointer(name, "BaseErrorInfo::setAttribute[KELO_NULL_PTR != name]", __LINE__);
        requirePointer(value, "BaseErrorInfo::setAttribute[KELO_NULL_PTR != value]", __LINE__);
        if (named(name, ATTR_APP_ERROR_CODE))
            appErrorCode_ = *static_cast<const int32_t*>(value);
        else if (named(name, ATTR_APP_ERROR_MSG))
            appErrorMsg_ = static_cast<const char*>(value);
        else if (named(name, ATTR_APP_ERROR_TYPE))
            appErrorType_ = static_cast<const char*>(value);
        else if (named(name, ATTR_IS_APP_ERROR_ATTACHED))
            isAppErrorAttached_ = *static_cast<const bool*>(value);
        else if (named(name, ATTR_APPLY_DEBUG_ACTION))
            applyDebugAction_ = *static_cast<const bool*>(value);
        else
            reportUnknownAttribute(name, __LINE__);
        return 0;
    });
}

}  // namespace kelo
