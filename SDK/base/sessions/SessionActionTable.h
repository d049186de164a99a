#ifndef SDK_BASE_SESSIONACTIONTABLE_H
#define SDK_BASE_SESSIONACTIONTABLE_H

#include "SDK/base/actions/PendingActions.h"
#include "SDK/base/sessions/TaskIdRanges.h"
#include "common/memory/RecyclingStdAllocator.h"
#include "common/sync/BriefSpinMutex.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kelo {

// A session's pending actions by context. The key is a view of the action's
// own context, which an action keeps unchanged for its life and its entry
// holds the action: an entry copies no text (a context is 36 characters,
// past the short-string room, so each copy was an allocation and a free).
// Its entries take recycled blocks: the table's spare entry serves one task
// at a time, and a second task under way made and freed one of its own,
// often on two threads.
using SessionActionMap =
    std::map<std::string_view, InterfaceSmartPtr<IAction>, std::less<>,
             RecyclingStdAllocator<std::pair<const std::string_view, InterfaceSmartPtr<IAction>>>>;

// A session's pending actions, one per context, and the task ids it has
// received, under one brief lock (the table lock): a messaging thread that
// routes an answer takes it and not the session's object lock, so it does
// not wait for a send in progress. It is held for a few pointer moves and
// nothing is called under it; what leaves the table is let go after it.
class SessionActionTable {
public:
    SessionActionTable() = default;
    SessionActionTable(const SessionActionTable&) = delete;
    SessionActionTable& operator=(const SessionActionTable&) = delete;

    // Enters the action under its own context; an occupied context keeps its action.
    void enter(const InterfaceSmartPtr<IAction>& action);
    // Takes the action's own entry out (see takePendingAction).
    InterfaceSmartPtr<IAction> take(IAction* action);
    // The action of the context, or none.
    InterfaceSmartPtr<IAction> find(std::string_view context);
    // The contexts, in table order.
    std::vector<std::string> contexts();
    // The pending actions at this moment, for a walk that calls them (an
    // action that completes leaves the table meanwhile).
    std::vector<InterfaceSmartPtr<IAction>> copy();
    // The table emptied: its actions, for the caller to fail.
    SessionActionMap takeAll();

    // Records a received task id; false when it was received already.
    bool receive(uint32_t taskId);
    // Forgets a received task id; how many were forgotten (0 or 1).
    size_t forget(uint32_t taskId);

private:
    tranzo::BriefSpinMutex lock_;
    SessionActionMap actions_;
    // The entry of the last action taken out, empty, for the next one
    // entered: every task enters an action and takes it out again, and each
    // new entry was an allocation and a free.
    SessionActionMap::node_type spare_;
    TaskIdRanges receivedTaskIds_;
};

}  // namespace kelo

#endif
