#include "messaging/tcpdrv/HandlerNode.h"

#include "messaging/tcpdrv/TcpChannel.h"
#include "messaging/tcpdrv/TcpLog.h"

#include <cerrno>
#include <new>

namespace tranzoTcpDrv {

namespace {
std::atomic<uint64_t> g_nextSeq{1};
}

int32_t Timer::start(aio::CompletionEngine* engine, aio::TimerHandler* handler, const void* act) {
    int64_t ms = (remainingNs_ + 999999) / 1000000LL;
    if (ms < 0) ms = 0;
    long id = engine->scheduleTimer(handler, act, ms);
    if (id < 0) return errno > 0 ? -errno : -1;
    id_ = id;
    startedAt_ = aio::monotonicNs();
    return 0;
}

bool Timer::stop(aio::CompletionEngine* engine) {
    if (id_ == -1) return false;
    bool removed = engine->cancelTimer(id_) == 1;
    remainingNs_ -= aio::monotonicNs() - startedAt_;
    id_ = -1;
    return removed;
}

IoNode::IoNode(TcpChannel* channel_, tranzodrv::Handler* handler_, char* buffer_, size_t length_, int32_t timeoutMs)
    : handler(handler_), channel(channel_), act(nullptr), timer(nullptr), seq(0),
      buffer(buffer_), length(length_), next(nullptr) {
    channel->reference();
    if (timeoutMs > 0) {
        seq = g_nextSeq.fetch_add(1);
        timer = new (std::nothrow) Timer(timeoutMs);
        if (!timer) TCPDRV_LOG(" HandlerNode::HandlerNode() : Timer() errno - #%d", ENOMEM);
    }
}

IoNode::IoNode(TcpChannel* channel_, tranzodrv::Handler* handler_, int32_t pieces, size_t total, int32_t timeoutMs,
               void* act_)
    : handler(handler_), channel(channel_), act(act_), timer(nullptr), seq(0),
      buffer(nullptr), length(0), next(nullptr), holdsChannel_(false), pieces_(pieces), total_(total) {
    if (timeoutMs > 0) {
        seq = g_nextSeq.fetch_add(1);
        timer = new (std::nothrow) Timer(timeoutMs);
        if (!timer) TCPDRV_LOG(" HandlerNode::HandlerNode() : Timer() errno - #%d", ENOMEM);
    }
}

IoNode::~IoNode() {
    if (timer) {
        channel->stopNodeTimer(this);
        delete timer;
    }
    if (holdsChannel_) channel->release();
}

int32_t IoNode::startTimer() { return channel->startNodeTimer(this); }
void IoNode::stopTimer() { channel->stopNodeTimer(this); }

}  // namespace tranzoTcpDrv
