#include "solo/agent/processes/ProcessInfoContainer.h"

#include "solo/agent/processes/ProcessManager.h"

#include <ace/Guard_T.h>

#include <cstdio>

ProcessInfoContainer* ProcessInfoContainer::instance() {
    static ProcessInfoContainer registry;
    return &registry;
}

ProcessInfoContainer::~ProcessInfoContainer() {
    ACE_GUARD(ACE_Recursive_Thread_Mutex, guard, lock_);
    ProcessManager* manager = ProcessManager::instance();
    for (auto& entry : map_) {
        if (entry.second && entry.second->getPid() > 0) {
            manager->terminateTree(entry.second->getPid());
            manager->remove(entry.second->getPid());
        }
        delete entry.second;
    }
    map_.clear();
}

void ProcessInfoContainer::addProcessInfo(const ACE_CString& containerId, int32_t pid) {
    ACE_GUARD(ACE_Recursive_Thread_Mutex, guard, lock_);
    if (map_.count(containerId)) return;
    map_[containerId] = new Container(pid);
}

void ProcessInfoContainer::removeProcessInfo(const ACE_CString& containerId) {
    ACE_GUARD(ACE_Recursive_Thread_Mutex, guard, lock_);
    auto it = map_.find(containerId);
    if (it == map_.end()) return;
    delete it->second;
    map_.erase(it);
}

int32_t ProcessInfoContainer::getPid(const ACE_CString& containerId) {
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, lock_, -1);
    auto it = map_.find(containerId);
    return it == map_.end() || !it->second ? -1 : it->second->getPid();
}

Container* ProcessInfoContainer::getProcessContainer(const ACE_CString& containerId) {
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, lock_, nullptr);
    auto it = map_.find(containerId);
    return it == map_.end() ? nullptr : it->second;
}

bool ProcessInfoContainer::contains(const ACE_CString& containerId) {
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, lock_, false);
    return map_.count(containerId) != 0;
}

ACE_CString ProcessInfoContainer::findContainerId(int32_t pid) {
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, lock_, ACE_CString());
    for (const auto& entry : map_)
        if (entry.second && entry.second->getPid() == pid) return entry.first;
    return ACE_CString();
}

ACE_CString ProcessInfoContainer::recordExit(int32_t pid, int32_t status) {
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, lock_, ACE_CString());
    for (auto& entry : map_)
        if (entry.second && entry.second->getPid() == pid && !entry.second->hasEnded()) {
            entry.second->recordExit(status);
            return entry.first;
        }
    return ACE_CString();
}

ACE_CString ProcessInfoContainer::stateReply(const ACE_CString& containerId) {
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, lock_, ACE_CString("N"));
    auto it = map_.find(containerId);
    if (it == map_.end() || !it->second) return "N";
    if (!it->second->hasEnded()) return "Y";
    char text[16];
    std::snprintf(text, sizeof(text), "E%d", it->second->exitStatus());
    return text;
}
