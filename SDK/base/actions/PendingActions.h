#ifndef SDK_BASE_PENDINGACTIONS_H
#define SDK_BASE_PENDINGACTIONS_H

// What the connection manager, a connection and a session share about the
// actions they have sent and wait answers for.

#include "SDK/base/contracts/IAction.h"
#include "SDK/base/core/InterfaceSmartPtr.h"

#include <map>
#include <string>
#include <utility>

namespace kelo {

using PendingActionMap = std::map<std::string, InterfaceSmartPtr<IAction>>;

// A new wait handle for the action, under its context: what the submitter
// waits on. Raises, as from the unit and line given, when none can be made.
InterfaceSmartPtr<IWaitHandle> attachWaitHandle(IAction* action, const char* what, const char* unit, long line);

// The action's own entry in the table, or end(): an entry another action
// holds under the same context is not the action's.
template <class Table>
auto ownEntry(Table& table, IAction* action) {
    auto found = table.find(action->getContext());
    return found != table.end() && found->second.get() == action ? found : table.end();
}

// Takes the action's own entry out of the table (a map from contexts to
// actions). An entry another action holds under the same context stays: its
// submitter still waits for the answer. The caller lets go of what is
// returned after its lock.
template <class Table>
InterfaceSmartPtr<IAction> takePendingAction(Table& table, IAction* action) {
    auto found = ownEntry(table, action);
    if (found == table.end()) return InterfaceSmartPtr<IAction>();
    InterfaceSmartPtr<IAction> removed = std::move(found->second);
    table.erase(found);
    return removed;
}

}  // namespace kelo

#endif
