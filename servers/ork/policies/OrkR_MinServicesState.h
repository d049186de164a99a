#ifndef SERVERS_ORK_ORKR_MINSERVICESSTATE_H
#define SERVERS_ORK_ORKR_MINSERVICESSTATE_H

#include <atomic>
#include <cstdint>
#include <mutex>

// What the minimum-services policy keeps for the whole process: a session
// manager holds one application and so one policy.
namespace minservices {

// The first non-zero cpu factor seen; 0 until then.
extern std::atomic<float> firstCpuFactor;
// The minServices warning: the totals last reported and whether the next
// shortage is reported whatever its totals. Under warningLock.
extern std::mutex warningLock;
extern uint32_t warnedTotalTeps;
extern uint32_t warnedTotalMinServices;
extern bool warnAgain;

}  // namespace minservices

#endif
