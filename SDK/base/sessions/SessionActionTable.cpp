#include "SDK/base/sessions/SessionActionTable.h"

#include <mutex>

namespace kelo {

void SessionActionTable::enter(const InterfaceSmartPtr<IAction>& action) {
    const std::string_view context = action->getContext();
    std::lock_guard<tranzo::BriefSpinMutex> table(lock_);
    if (spare_.empty()) {
        actions_.emplace(context, action);
        return;
    }
    spare_.key() = context;
    spare_.mapped() = action;
    auto entered = actions_.insert(std::move(spare_));
    if (entered.inserted) return;
    // The context is taken: the entry goes back to wait, without the action.
    spare_ = std::move(entered.node);
    spare_.mapped().release();
}

InterfaceSmartPtr<IAction> SessionActionTable::take(IAction* action) {
    std::lock_guard<tranzo::BriefSpinMutex> table(lock_);
    auto found = ownEntry(actions_, action);
    if (found == actions_.end()) return InterfaceSmartPtr<IAction>();
    InterfaceSmartPtr<IAction> taken = std::move(found->second);
    spare_ = actions_.extract(found);
    return taken;
}

InterfaceSmartPtr<IAction> SessionActionTable::find(std::string_view context) {
    std::lock_guard<tranzo::BriefSpinMutex> table(lock_);
    auto found = actions_.find(context);
    return found == actions_.end() ? InterfaceSmartPtr<IAction>() : found->second;
}

std::vector<std::string> SessionActionTable::contexts() {
    std::vector<std::string> contexts;
    std::lock_guard<tranzo::BriefSpinMutex> table(lock_);
    for (const auto& entry : actions_) contexts.emplace_back(entry.first);
    return contexts;
}

std::vector<InterfaceSmartPtr<IAction>> SessionActionTable::copy() {
    std::vector<InterfaceSmartPtr<IAction>> actions;
    std::lock_guard<tranzo::BriefSpinMutex> table(lock_);
    actions.reserve(actions_.size());
    for (const auto& entry : actions_) actions.push_back(entry.second);
    return actions;
}

SessionActionMap SessionActionTable::takeAll() {
    SessionActionMap taken;
    std::lock_guard<tranzo::BriefSpinMutex> table(lock_);
    taken.swap(actions_);
    return taken;
}

bool SessionActionTable::receive(uint32_t taskId) {
    std::lock_guard<tranzo::BriefSpinMutex> table(lock_);
    return receivedTaskIds_.insert(taskId);
}

size_t SessionActionTable::forget(uint32_t taskId) {
    std::lock_guard<tranzo::BriefSpinMutex> table(lock_);
    return receivedTaskIds_.erase(taskId);
}

}  // namespace kelo
