#include "EpollWakeup.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace lum {

bool openEpollWithWakeup(int& epoll, int& wakeup) {
    epoll = epoll_create1(EPOLL_CLOEXEC);
    wakeup = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = wakeup;
    if (epoll >= 0 && wakeup >= 0 && epoll_ctl(epoll, EPOLL_CTL_ADD, wakeup, &event) == 0) return true;
    const int error = errno;
    if (epoll >= 0) ::close(epoll);
    if (wakeup >= 0) ::close(wakeup);
    epoll = wakeup = -1;
    errno = error;
    return false;
}

bool startLoopThread(std::thread& thread, std::function<void()> body) {
    try {
        thread = std::thread(std::move(body));
        return true;
    } catch (const std::system_error& failure) {
        errno = failure.code().value();
        return false;
    }
}

void wake(int wakeup) {
    const uint64_t one = 1;
    (void)!::write(wakeup, &one, sizeof one);
}

}  // namespace lum
