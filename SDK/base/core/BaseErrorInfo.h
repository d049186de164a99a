#ifndef SDK_BASE_BASEERRORINFO_H
#define SDK_BASE_BASEERRORINFO_H

#include "SDK/base/core/BaseObjectRoot.h"
#include "SDK/base/public/IException.h"

#include <string>

namespace kelo {

// The API's error object. A new one holds code 0x80000001, "no description
// assigned", "no source assigned", application error code 0, empty
// application texts, "isAppErrorAttached" false and "ApplyDebugAction" true.
// Its operations never throw and never make another error object: failures
// come back as results (0x86004E35 for a null argument after an assertion
// report, 0x86004E38 for the unsupported slots). An unknown attribute name is
// reported as an assertion and answered with 0, the value untouched.
class BaseErrorInfo : public BaseObjectRoot, public IException {
public:
    // Makes one and queries the id into *out; returns 0 even when the query
    // failed (*out is then null and the object gone), 0x86004E3E when it
    // cannot be allocated.
    static int32_t createInstance(const char* iid, void** out);

    int32_t QueryInterface(const char* iid, void** out) override;

    int32_t getDescription(const char** out) override;
    int32_t setDescription(const char* description) override;
    int32_t unsupportedSlot3(void* argument) override;
    int32_t unsupportedSlot4(void* argument) override;
    int32_t unsupportedSlot5() override;
    int32_t getSource(const char** out) override;
    int32_t setSource(const char* source) override;
    int32_t getCode(int32_t* out) override;
    int32_t setCode(int32_t code) override;
    int32_t getAttribute(const char* name, void* out) override;
    int32_t setAttribute(const char* name, const void* value) override;

protected:
    BaseErrorInfo();
    ~BaseErrorInfo() override = default;

private:
    int32_t code_;
    std::string description_;
    std::string source_;
    int32_t appErrorCode_;
    std::string appErrorMsg_;
    std::string appErrorType_;
    bool isAppErrorAttached_;
    bool applyDebugAction_;
};

}  // namespace kelo

#endif
