#ifndef BAX_WORK_H
#define BAX_WORK_H

#include "base/VorErrorInfo.h"

#include <cstdint>
#include <functional>

// A request queued for the worker pool. A servant creates it, the worker
// that takes it runs process and then deletes it.
class Work {
public:
    virtual ~Work() = default;
    // Carries out the request and sends its answer.
    virtual void process() {}
    // Queue priority: higher runs first, equals keep their order.
    virtual int32_t priority() const { return 0; }
    // Whether the item only reads the repository; it still runs alone.
    virtual bool isReadOnly() const { return true; }

protected:
    // The error object an answer carries: the failure's, or an empty one
    // (code 0) on success, since the senders require one.
    static const IVorErrorInfo* orSuccess(const IVorErrorInfo* error);
    // Logs an answer the sender did not take (its result not 0); the item goes on.
    static void logUnsent(const char* scope, int result);

    // The frame of every item's process: entry and exit lines on
    // "repository.work" ("Entering <scope>", "Exiting <scope>"), whatever
    // the steps throw turned into the thread's last error, one answer (null
    // error on success), and on a failure the ERROR line and the item's
    // failure audit. A failure without an error logs 85005 and answers nothing.
    void runFramed(const char* scope, const std::function<void()>& steps,
                   const std::function<void(const IVorErrorInfo* error)>& answer,
                   const std::function<void(const IVorErrorInfo& error)>& auditFailure = nullptr);
};

#endif
