#ifndef SERVERS_LUM_LUMADMINTASKHANDLER_H
#define SERVERS_LUM_LUMADMINTASKHANDLER_H

#include <ace/Synch_Traits.h>
#include <ace/Task.h>

#include <cstdint>

class LumAdminConnectionLoop;
class LumAdminTaskData;

// The administration worker pool: one FIFO queue (the task's message queue)
// of LumAdminTaskData items and a fixed number of worker threads. A worker
// serves a connection item (its request, collected whole by the connection
// loop, is dispatched and answered) or sends the answer of a command
// item, then deletes the item.
class LumAdminTaskHandler : public ACE_Task<ACE_MT_SYNCH> {
public:
    explicit LumAdminTaskHandler(int32_t threadCount = 4);
    LumAdminTaskHandler(const LumAdminTaskHandler&) = delete;
    LumAdminTaskHandler& operator=(const LumAdminTaskHandler&) = delete;
    void setThreadCount(int32_t threadCount) { threadCount_ = threadCount; }
    int32_t getThreadCount() const { return threadCount_; }
    // Seconds a connection may stay idle between requests (read into the
    // connection loop's settings).
    void setIoTimeout(int32_t seconds) { ioTimeout_ = seconds; }
    int32_t getIoTimeout() const { return ioTimeout_; }
    // The connection loop that reads the requests and writes the answers;
    // without one, answers are written by the worker (tests).
    void setConnectionLoop(LumAdminConnectionLoop* loop) { loop_ = loop; }
    LumAdminConnectionLoop* connectionLoop() const { return loop_; }

    // Starts the worker threads; throws 0xc800627d when they cannot start.
    int open(void* unused = nullptr) override;
    int close(u_long flags = 0) override;
    int svc() override;
    // Ends the workers and waits for them: what is still queued is left.
    void stop();
    // Serves one accepted connection; the socket stays open for a command
    // that answers later.
    void handleRequest(LumAdminTaskData* item);

private:
    int32_t threadCount_;
    int32_t ioTimeout_ = 0;
    LumAdminConnectionLoop* loop_ = nullptr;
};

#endif
