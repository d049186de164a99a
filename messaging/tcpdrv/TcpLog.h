#ifndef MESSAGING_TCPDRV_TCPLOG_H
#define MESSAGING_TCPDRV_TCPLOG_H

#include "messaging/driver/tranzodrv.h"

#include <atomic>

namespace tranzoTcpDrv {

// The namespace's logger: the one given to the most recently made TcpDriver.
extern std::atomic<tranzodrv::Logger*> g_logger;

}  // namespace tranzoTcpDrv

// Builds and sends a log line only while the logger exists and is enabled.
#define TCPDRV_LOG(...)                                                                    \
    do {                                                                                   \
        tranzodrv::Logger* tcpdrvLogger_ = tranzoTcpDrv::g_logger.load(std::memory_order_acquire); \
        if (tcpdrvLogger_ && tcpdrvLogger_->isEnabled())                                   \
            tcpdrvLogger_->log(__FILE__, __LINE__, __VA_ARGS__);                           \
    } while (0)

#endif
