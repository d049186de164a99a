#ifndef SDK_BASE_SERVICEDRIVER_H
#define SDK_BASE_SERVICEDRIVER_H

#include "BaseObjectRoot.h"
#include "BaseServiceContext.h"

namespace kelo {

// The process's one service driver (least form: a counted object that
// answers IObjectUnknown; the service side's issue gives it its interfaces,
// its connection to the instance manager and its loop). Made on the first
// request; it keeps a reference of its own, so releasing the references
// handed out never destroys it.
class ServiceDriver : public BaseObjectRoot {
public:
    static ServiceDriver* instance();

    int32_t QueryInterface(const char* iid, void** out) override;

    // The process's service context, filled from the instance manager's requests.
    BaseServiceContext& serviceContext() { return serviceContext_; }

private:
    BaseServiceContext serviceContext_;
    ServiceDriver() = default;
};

}  // namespace kelo

#endif
