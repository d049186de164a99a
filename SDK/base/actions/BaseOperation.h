#ifndef SDK_BASE_BASEOPERATION_H
#define SDK_BASE_BASEOPERATION_H

#include "SDK/base/core/BaseObjectRoot.h"
#include "SDK/base/contracts/IOperation.h"

#include <log4cxx/logger.h>

#include <string>

namespace kelo {

// The root of the deferred operations: a name fixed at construction (a text
// that outlives the operation, as a literal does: an operation is made for
// every result delivered, and a copy of its name would be one more block
// each time) and a context id, the given one or, without one, a new UUID text of the API made
// when it is first asked for (0x86004E3E "BaseAction.Context" when none can
// be made). It answers
// IObjectUnknown and IOperation; subclasses supply run.
class BaseOperation : public BaseObjectRoot, public IOperation {
public:
    BaseOperation(const char* name, const char* context);

    int32_t QueryInterface(const char* iid, void** out) override;
    std::string getName() override;
    std::string getContext() override;

protected:
    ~BaseOperation() override;

    // A user callback answered negatively: the error 0x86004E6F with message
    // 20079 (the event word and the details of the thread's last error, "No
    // details available ..." without one), the fallback text without the
    // catalogue; logged at ERROR through the logger and raised.
    [[noreturn]] static void raiseCallbackFailure(const log4cxx::LoggerPtr& logger, const char* eventWord,
                                                  const char* fallback, const char* unit, long line);

private:
    const char* const name_;
    std::string context_;  // under the object lock
};

}  // namespace kelo

#endif
