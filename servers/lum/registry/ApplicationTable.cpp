/*
 * Keeps a map from name to application behind one recursive mutex, which each method holds for its
 * whole run. Callers get Ref handles, so an application found here stays usable after its entry is
 * removed. The consumer search and the query also ask the applications for their consumer id and
 * state while the table's lock is held, so code holding an application's lock must not call in
 * here.
 */
#include "servers/lum/registry/ApplicationTable.h"

namespace {

// c begins with f and either ends there, or f ends with "/", or a "/"
// follows f in c. An empty filter matches only an empty consumer id.
bool consumerMatches(const ACE_CString& consumerId, const ACE_CString& filter) {
    if (filter.length() == 0) return consumerId.length() == 0;
    if (consumerId.length() < filter.length() || consumerId.substring(0, filter.length()) != filter) return false;
    if (consumerId.length() == filter.length()) return true;
    // The id is longer than the filter here, so the index is in range. Filter "a/b" takes "a/b/c",
    // whose index 3 is "/", but not "a/bc", whose index 3 is "c".
    return filter[filter.length() - 1] == '/' || consumerId[filter.length()] == '/';
}

}  // namespace

Ref<IApplication> ApplicationTable::find(const ACE_CString& name) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    auto found = applications_.find(name);
    return found == applications_.end() ? Ref<IApplication>() : found->second;
}

bool ApplicationTable::add(const ACE_CString& name, Ref<IApplication> application) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return applications_.emplace(name, application).second;
}

Ref<IApplication> ApplicationTable::remove(const ACE_CString& name) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    auto found = applications_.find(name);
    if (found == applications_.end()) return Ref<IApplication>();
    // Copied before the erase, which destroys the map's own handle and invalidates the iterator.
    Ref<IApplication> removed = found->second;
    applications_.erase(found);
    return removed;
}

void ApplicationTable::withdraw(const ACE_CString& name, Ref<IApplication> application) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    auto found = applications_.find(name);
    if (found != applications_.end() && found->second == application) applications_.erase(found);
}

Ref<IApplication> ApplicationTable::findByConsumer(const ACE_CString& consumerId, bool enabledOnly) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (const auto& entry : applications_) {
        if (entry.second->consumerId() != consumerId) continue;
        if (enabledOnly && !entry.second->isEnabled()) continue;
        return entry.second;
    }
    return Ref<IApplication>();
}

void ApplicationTable::query(const ACE_CString& nameFilter, const vor::TextList& consumerFilters,
                             const ACE_CString& statusFilter, IConfig::ApplicationMap& applications) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (const auto& [name, application] : applications_) {
        if (nameFilter.length() > 0 && name != nameFilter) continue;
        if (!consumerFilters.empty()) {
            const ACE_CString consumerId = application->consumerId();
            bool matched = false;
            for (const ACE_CString& filter : consumerFilters) matched = matched || consumerMatches(consumerId, filter);
            if (!matched) continue;
        }
        const ACE_CString reported =
            application->isEnabled() ? application->getEnabledStatus() : application->getDisabledStatus();
        // The filter is the text searched in, so it can name several statuses: a reported "on"
        // passes the filter "on,off".
        if (statusFilter.length() > 0 && statusFilter.find(reported) == ACE_CString::npos) continue;
        // The caller's map is not cleared first; an entry of the same name is replaced.
        applications[name] = application;
    }
}

IConfig::ApplicationMap ApplicationTable::copy() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // The result is built before the guard unlocks, so a caller can walk it without the lock; its
    // handles still refer to the shared applications.
    return applications_;
}
