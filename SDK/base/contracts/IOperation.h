#ifndef SDK_BASE_IOPERATION_H
#define SDK_BASE_IOPERATION_H

#include "SDK/base/public/IObjectUnknown.h"

#include <cstdint>
#include <string>

namespace kelo {

// One unit of deferred work that the operation thread runs once. Its
// operations raise their failures (InterfaceSmartPtr<IException>).
class IOperation : public virtual IObjectUnknown {
public:
    virtual void run() = 0;
    virtual std::string getName() = 0;
    // The operation's context id, a UUID text.
    virtual std::string getContext() = 0;

protected:
    ~IOperation() = default;
};

// An operation meant for the operation manager itself.
class ISysOperation : public virtual IObjectUnknown {
public:
    // The kind that ends the operation thread.
    static constexpr int32_t TERMINATE = 1;

    virtual int32_t getType() = 0;

protected:
    ~ISysOperation() = default;
};

}  // namespace kelo

#endif
