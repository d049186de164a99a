#ifndef SERVERS_LUM_EPOLLWAKEUP_H
#define SERVERS_LUM_EPOLLWAKEUP_H

#include <functional>
#include <thread>

// The parts of a one-thread epoll loop that the administration port's loops
// share: an epoll set holding an eventfd that wakes its waiter, and the
// thread itself.
namespace lum {

// Opens both (the eventfd registered for input); false with errno set and
// nothing left open.
bool openEpollWithWakeup(int& epoll, int& wakeup);
// Starts body on thread; false with errno set when no thread can be made.
bool startLoopThread(std::thread& thread, std::function<void()> body);
// Wakes the thread waiting on the set.
void wake(int wakeup);

}  // namespace lum

#endif
