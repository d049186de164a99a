#include "SDK/cpp/Callbacks.h"

#include "SDK/cpp/ApiErrors.h"
#include "SDK/cpp/CallbackBoundary.h"
#include "SDK/base/core/KeloEntryPoints.h"

namespace kelo {
inline namespace cppapi {

namespace {
const char SESSION_CALLBACK_SOURCE[] = "KeloSessionCallback";
const int32_t SESSION_CALLBACK_NULL_ARGUMENT = static_cast<int32_t>(0x86004E35u);

// The one item of an event asked for the interface; a negative result goes
// back to kelobase as it came, the item's own error already the thread's.
template <class I>
int32_t itemAs(IObjectUnknown** items, const char* iid, InterfaceSmartPtr<I>& out) {
    if (!items || !items[0]) {
        setLastError(newError(SESSION_CALLBACK_NULL_ARGUMENT, "NULL item passed to SessionCallback::invoke", SESSION_CALLBACK_SOURCE, __LINE__));
        return SESSION_CALLBACK_NULL_ARGUMENT;
    }
    InterfaceSmartPtr<IObjectUnknown> held(items[0]);
    return held->QueryInterface(iid, reinterpret_cast<void**>(&out));
}
}  // namespace

SessionCallback::~SessionCallback() = default;

int32_t SessionCallback::handleEvent(int32_t eventType, int32_t, IObjectUnknown** items) {
    return callbackBoundary(
        [&]() -> int32_t {
            if (eventType == 1) {
                InterfaceSmartPtr<ITaskOutputHandle> handle;
                const int32_t result = itemAs(items, __uuidofITaskOutputHandle(), handle);
                if (result < 0) return result;
                KeloSmartPtr<TaskOutputHandle> output(new TaskOutputHandle(handle.get()));
                onResponse(output);
                return 0;
            }
            if (eventType == 2) {
                InterfaceSmartPtr<IException> error;
                const int32_t result = itemAs(items, __uuidofIException(), error);
                if (result < 0) return result;
                KeloException exception(error, true);
                onException(exception);
                return 0;
            }
            return 0;
        },
        SESSION_CALLBACK_SOURCE, __LINE__);
}

}  // namespace cppapi
}  // namespace kelo
