// Critical sections, threads and the socket-layer start.
#include "ank/base/sys/sysprims.h"

#include "ank/base/support/qrt_log.h"

#include <limits.h>
#include <unistd.h>

#include <cstdlib>

extern "C" int mutexInit_(pthread_mutex_t* lock) {
    // Recursive, as the critical sections these stand for.
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(lock, &attributes);
    pthread_mutexattr_destroy(&attributes);
    return 0;
}

extern "C" int mutexLock_(pthread_mutex_t* lock) {
    pthread_mutex_lock(lock);
    return 0;
}

extern "C" int mutexUnlock_(pthread_mutex_t* lock) {
    pthread_mutex_unlock(lock);
    return 0;
}

extern "C" int mutexDestroy_(pthread_mutex_t* lock) {
    pthread_mutex_destroy(lock);
    return 0;
}

extern "C" int threadCreate_(pthread_t* handle, threadFunc_t function, void* argument) {
    return pthread_create(handle, nullptr, function, argument);
}

extern "C" int threadJoin_(pthread_t handle, int* exitCode) {
    void* result = nullptr;
    pthread_join(handle, &result);
    if (exitCode) *exitCode = static_cast<int>(reinterpret_cast<intptr_t>(result));
    return 0;
}

extern "C" void threadExit_(int code) { pthread_exit(reinterpret_cast<void*>(static_cast<intptr_t>(code))); }

namespace {

// The start block: allocated by startThread_, freed by the new thread.
struct StartBlock {
    threadFunc_t function;
    void* argument;
};

void* threadTrampoline_(void* raw) {
    StartBlock block = *static_cast<StartBlock*>(raw);
    std::free(raw);
    try {
        return block.function(block.argument);
    } catch (...) {
        // An exception escaping the thread ends the process, as an unhandled
        // fault of the thread would.
        _exit(127);
    }
}

}  // namespace

extern "C" intptr_t startThread_(threadFunc_t function, size_t stackSize, void* argument) {
    if (!function) {
        qserrno = 3;
        return -1;
    }
    auto* block = static_cast<StartBlock*>(std::malloc(sizeof(StartBlock)));
    if (!block) {
        qserrno = 23;
        return -1;
    }
    block->function = function;
    block->argument = argument;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    const size_t minimum = static_cast<size_t>(PTHREAD_STACK_MIN);
    if (stackSize > 0) pthread_attr_setstacksize(&attributes, stackSize < minimum ? minimum : stackSize);
    pthread_t thread;
    const int rc = pthread_create(&thread, &attributes, threadTrampoline_, block);
    pthread_attr_destroy(&attributes);
    if (rc != 0) {
        std::free(block);
        qserrno = 85;
        return -1;
    }
    return static_cast<intptr_t>(thread);
}

extern "C" int winsockStartup_(void) { return 0; }
