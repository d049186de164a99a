#include "SDK/base/actions/PendingActions.h"

#include "SDK/base/core/ApiRaise.h"
#include "SDK/base/core/BaseObjectRoot.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/WaitHandle.h"

#include <new>

namespace kelo {

InterfaceSmartPtr<IWaitHandle> attachWaitHandle(IAction* action, const char* what, const char* unit, long line) {
    WaitHandle* made = new (std::nothrow) WaitHandle(action->getContext());
    if (!made) raise(KELO_E_ALLOCATION, what, unit, line);
    InterfaceSmartPtr<IWaitHandle> waitHandle =
        queryMade<IWaitHandle>(made, IID_IWaitHandle, "WaitHandle.QI.IWaitHandle", unit, line);
    action->setWaitHandle(waitHandle.get());
    return waitHandle;
}

}  // namespace kelo
