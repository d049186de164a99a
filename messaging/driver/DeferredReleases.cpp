/*
 * Each thread keeps a stack of open scopes, linked through outer_. The innermost counts deferred
 * releases per object and function, and its destructor pays them back.
 */
#include "messaging/driver/DeferredReleases.h"

namespace tranzo {

namespace {
thread_local DeferredReleases* t_innermost = nullptr;
}

DeferredReleases::DeferredReleases() : outer_(t_innermost) { t_innermost = this; }

DeferredReleases::~DeferredReleases() {
    // Popped first: a release below may defer again, and must not add to the entries being walked.
    t_innermost = outer_;
    for (int i = 0; i < used_; ++i)
        for (int n = 0; n < entries_[i].count; ++n) entries_[i].release(entries_[i].object);
}

bool DeferredReleases::defer(void* object, ReleaseFunction release) {
    DeferredReleases* scope = t_innermost;
    if (!scope) return false;
    for (int i = 0; i < scope->used_; ++i) {
        Entry& entry = scope->entries_[i];
        if (entry.object == object && entry.release == release) {
            ++entry.count;
            return true;
        }
    }
    if (scope->used_ == MAX_OBJECTS) return false;
    scope->entries_[scope->used_++] = Entry{object, release, 1};
    return true;
}

}  // namespace tranzo
