#ifndef MESSAGING_DEFERREDRELEASES_H
#define MESSAGING_DEFERREDRELEASES_H

namespace tranzo {

// A pass over the messages of one written batch, on the writer's thread:
// the references that each message's completion gives up (its channel's,
// its proxy's, its caller's) are let go of together when the pass ends,
// so the writer touches each counted object's line once per batch instead
// of once per message, and the sending thread, which takes those
// references per message, finds the line still its own. Every callback
// runs when it did before; only the releases wait, and each object is
// kept alive by its deferred references until then.
//
// Scopes nest (the innermost one collects); without an open scope a
// release happens at once. Releases at the end run after the scope is
// closed, in the order the objects were first deferred, so a release that
// leads to further releases goes to the enclosing scope or happens at once.
class DeferredReleases {
public:
    DeferredReleases();
    ~DeferredReleases();
    DeferredReleases(const DeferredReleases&) = delete;
    DeferredReleases& operator=(const DeferredReleases&) = delete;

    // Gives up one reference on object (object->release()), now or at the
    // end of this thread's innermost open scope.
    template <class T>
    static void release(T* object) {
        if (!defer(object, &releaseOne<T>)) object->release();
    }

private:
    typedef void (*ReleaseFunction)(void*);
    struct Entry {
        void* object;
        ReleaseFunction release;
        int count;
    };
    static const int MAX_OBJECTS = 8;

    template <class T>
    static void releaseOne(void* object) {
        static_cast<T*>(object)->release();
    }
    // False when no scope is open or the scope is full: the caller then
    // releases at once.
    static bool defer(void* object, ReleaseFunction release);

    DeferredReleases* outer_;
    int used_ = 0;
    Entry entries_[MAX_OBJECTS];
};

}  // namespace tranzo

#endif
