// One-time creation of the orchestration client's library locks.
#include "ank/base/support/rud_log.h"

namespace {

// Stands for the system-wide named mutex that serialised lock creation
// between threads; a process-wide one is enough here.
pthread_once_t g_creatorOnce = PTHREAD_ONCE_INIT;
pthread_mutex_t g_creator;

void makeCreator() { pthread_mutex_init(&g_creator, nullptr); }

}  // namespace

extern "C" int initLibLock_(volatile int* initialised, pthread_mutex_t* lock) {
    if (__atomic_load_n(initialised, __ATOMIC_ACQUIRE)) return 1;
    pthread_once(&g_creatorOnce, makeCreator);
    pthread_mutex_lock(&g_creator);
    if (!__atomic_load_n(initialised, __ATOMIC_ACQUIRE)) {
        // Recursive, as the critical sections it stands for.
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutex_init(lock, &attributes);
        pthread_mutexattr_destroy(&attributes);
        __atomic_store_n(initialised, 1, __ATOMIC_RELEASE);
    }
    pthread_mutex_unlock(&g_creator);
    return 1;
}
