#include "platform/desktop/desktop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace desktop {

EventLoop::EventLoop(const std::string& title) : socketPath_(uiFolder() + "/" + title + ".sock")
{
    std::signal(SIGPIPE, SIG_IGN);
    eventFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    timerFd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath_.size() >= sizeof(address.sun_path))
        return;
    std::strcpy(address.sun_path, socketPath_.c_str());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ::unlink(socketPath_.c_str());  // the title's lock is held, so any socket here is stale
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 8) != 0) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    listenFd_ = fd;
}

EventLoop::~EventLoop()
{
    for (const Client& client : clients_)
        ::close(client.fd);
    closeSocket();
    if (timerFd_ >= 0)
        ::close(timerFd_);
    if (eventFd_ >= 0)
        ::close(eventFd_);
}

void EventLoop::closeSocket()
{
    if (listenFd_ < 0)
        return;
    ::close(listenFd_);
    listenFd_ = -1;
    ::unlink(socketPath_.c_str());
}

void EventLoop::setTimer(unsigned periodMs, Task onTick)
{
    if (const char* tick = std::getenv("PLAT_UI_TICK_MS"); tick != nullptr && std::atoi(tick) > 0)
        periodMs = static_cast<unsigned>(std::atoi(tick));
    onTick_ = std::move(onTick);
    itimerspec spec{};
    spec.it_interval.tv_sec = periodMs / 1000;
    spec.it_interval.tv_nsec = static_cast<long>(periodMs % 1000) * 1000000L;
    spec.it_value = spec.it_interval;
    ::timerfd_settime(timerFd_, 0, &spec, nullptr);
}

void EventLoop::killTimer()
{
    itimerspec spec{};
    ::timerfd_settime(timerFd_, 0, &spec, nullptr);
    onTick_ = nullptr;
}

void EventLoop::post(Task task)
{
    {
        std::lock_guard<std::mutex> guard(postedLock_);
        posted_.push_back(std::move(task));
    }
    uint64_t one = 1;
    (void)!::write(eventFd_, &one, sizeof(one));
}

void EventLoop::runPosted()
{
    uint64_t count = 0;
    (void)!::read(eventFd_, &count, sizeof(count));
    std::vector<Task> tasks;
    {
        std::lock_guard<std::mutex> guard(postedLock_);
        tasks.swap(posted_);
    }
    for (Task& task : tasks)
        if (!quit_)
            task();
}

void EventLoop::acceptClient()
{
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0)
        clients_.push_back({fd, {}});
}

void EventLoop::readClient(size_t index)
{
    char buffer[4096];
    ssize_t got = ::read(clients_[index].fd, buffer, sizeof(buffer));
    if (got <= 0) {
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        ::close(clients_[index].fd);
        clients_.erase(clients_.begin() + static_cast<long>(index));
        return;
    }
    clients_[index].pending.append(buffer, static_cast<size_t>(got));
    // A line is handled once it is complete; an endless line is dropped.
    std::string& pending = clients_[index].pending;
    size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (lineHandler_ && !quit_)
            lineHandler_(line);
    }
    if (pending.size() > 65536)
        pending.clear();
}

void EventLoop::watch(int fd, std::function<bool()> task) { watches_.push_back({fd, std::move(task)}); }

void EventLoop::unwatch(int fd)
{
    for (size_t i = 0; i < watches_.size(); ++i)
        if (watches_[i].fd == fd) {
            watches_.erase(watches_.begin() + static_cast<long>(i));
            return;
        }
}

bool EventLoop::watched(int fd) const
{
    for (const Watch& watch : watches_)
        if (watch.fd == fd)
            return true;
    return false;
}

void EventLoop::deliver(const std::string& line)
{
    if (lineHandler_ && !quit_)
        lineHandler_(line);
}

void EventLoop::run(const Task& afterEvent)
{
    while (!quit_) {
        // A watched connection may hold events it has already read, which
        // poll would not report: they are taken before every wait. The list
        // is copied since a task may unwatch.
        bool handled = false;
        std::vector<Watch> watches = watches_;
        for (Watch& watch : watches)
            if (watched(watch.fd))
                handled = watch.task() || handled;
        if (handled && afterEvent)
            afterEvent();
        if (quit_)
            break;
        std::vector<pollfd> fds;
        fds.push_back({eventFd_, POLLIN, 0});
        fds.push_back({timerFd_, POLLIN, 0});
        fds.push_back({listenFd_, POLLIN, 0});
        for (const Watch& watch : watches)
            fds.push_back({watch.fd, POLLIN, 0});
        const size_t firstClient = fds.size();
        for (const Client& client : clients_)
            fds.push_back({client.fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds[0].revents & POLLIN)
            runPosted();
        if ((fds[1].revents & POLLIN) && !quit_) {
            uint64_t expirations = 0;
            (void)!::read(timerFd_, &expirations, sizeof(expirations));
            if (onTick_)
                onTick_();
        }
        if ((fds[2].revents & POLLIN) && !quit_)
            acceptClient();
        for (size_t i = 0; i < watches.size() && !quit_; ++i)
            if ((fds[3 + i].revents & (POLLIN | POLLHUP | POLLERR)) && watched(watches[i].fd))
                watches[i].task();
        // Clients from the back, so an erased one does not shift the rest.
        for (size_t i = fds.size(); i-- > firstClient;)
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
                readClient(i - firstClient);
        if (afterEvent)
            afterEvent();
    }
}

}  // namespace desktop
