// The completion port's Linux engine: level-triggered epoll, each socket
// watched only while it has a pending operation (so a hung-up socket with
// nothing posted does not wake the port again and again).
#include "ank/base/iocp/iocp_port.h"

#include <errno.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <deque>
#include <unordered_map>

namespace {

struct Slot {
    void* key = nullptr;
    CpOverlapped* read = nullptr;  // a read or an accept
    CpOverlapped* write = nullptr;
    uint32_t watched = 0;  // epoll events registered; 0: not registered
};

struct Port {
    int epoll = -1;
    int wake = -1;
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    std::unordered_map<int, Slot> slots;
    std::deque<CpCompletion> ready;
};

Port g_port;

struct Locked {
    Locked() { pthread_mutex_lock(&g_port.lock); }
    ~Locked() { pthread_mutex_unlock(&g_port.lock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

void complete(void* key, CpOverlapped* overlapped, uint32_t bytes, bool success, int error) {
    g_port.ready.push_back(CpCompletion{key, overlapped, bytes, success ? 1 : 0, error});
}

void watch(int sock, Slot& slot) {
    uint32_t wanted = (slot.read ? EPOLLIN : 0u) | (slot.write ? EPOLLOUT : 0u);
    if (wanted == slot.watched) return;
    epoll_event event{};
    event.events = wanted;
    event.data.fd = sock;
    if (wanted == 0)
        epoll_ctl(g_port.epoll, EPOLL_CTL_DEL, sock, nullptr);
    else
        epoll_ctl(g_port.epoll, slot.watched ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, sock, &event);
    slot.watched = wanted;
}

bool transient(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

// Tries the pending read or accept; true when it completed.
bool tryRead(int sock, Slot& slot) {
    CpOverlapped* op = slot.read;
    if (op->kind == CP_OP_ACCEPT) {
        socklen_t length = sizeof(op->remote);
        int accepted = accept4(sock, reinterpret_cast<sockaddr*>(&op->remote), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (accepted < 0) {
            // A connection that went away before it was taken is no failure
            // of the listener: keep waiting.
            if (transient(errno) || errno == ECONNABORTED || errno == EPROTO) return false;
            complete(slot.key, op, 0, false, errno);
        } else {
            op->accepted = accepted;
            complete(slot.key, op, 0, true, 0);
        }
    } else {
        ssize_t got = recv(sock, op->buffer, op->length, MSG_DONTWAIT);
        if (got < 0) {
            if (transient(errno)) return false;
            complete(slot.key, op, 0, false, errno);
        } else {
            complete(slot.key, op, static_cast<uint32_t>(got), true, 0);
        }
    }
    slot.read = nullptr;
    return true;
}

// Sends what the socket takes; true when the write completed (all sent or
// failed).
bool tryWrite(int sock, Slot& slot) {
    CpOverlapped* op = slot.write;
    while (op->done < op->length) {
        ssize_t sent = send(sock, op->buffer + op->done, op->length - op->done, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent < 0) {
            if (transient(errno)) return false;
            complete(slot.key, op, op->done, false, errno);
            slot.write = nullptr;
            return true;
        }
        op->done += static_cast<uint32_t>(sent);
    }
    complete(slot.key, op, op->done, true, 0);
    slot.write = nullptr;
    return true;
}

Slot* slotOf(int sock) {
    auto found = g_port.slots.find(sock);
    if (found == g_port.slots.end()) {
        errno = EBADF;
        return nullptr;
    }
    return &found->second;
}

int postRead(int sock, CpOverlapped* op) {
    Locked locked;
    Slot* slot = slotOf(sock);
    if (!slot) return -1;
    if (slot->read) {
        errno = EBUSY;
        return -1;
    }
    slot->read = op;
    tryRead(sock, *slot);
    watch(sock, *slot);
    return 0;
}

void drainWake() {
    uint64_t count;
    while (read(g_port.wake, &count, sizeof(count)) > 0) {
    }
}

}  // namespace

extern "C" int cpCreate_(void) {
    g_port.epoll = epoll_create1(EPOLL_CLOEXEC);
    if (g_port.epoll < 0) return -1;
    g_port.wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (g_port.wake < 0) return -1;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = g_port.wake;
    return epoll_ctl(g_port.epoll, EPOLL_CTL_ADD, g_port.wake, &event);
}

extern "C" int cpAssociate_(int sock, void* key) {
    if (sock < 0) {
        errno = EBADF;
        return -1;
    }
    Locked locked;
    Slot& slot = g_port.slots[sock];
    slot = Slot();
    slot.key = key;
    return 0;
}

extern "C" int cpPostRecv_(int sock, CpOverlapped* op, char* buffer, uint32_t length) {
    op->kind = CP_OP_READ;
    op->buffer = buffer;
    op->length = length;
    return postRead(sock, op);
}

extern "C" int cpPostAccept_(int listenSock, CpOverlapped* op) {
    op->kind = CP_OP_ACCEPT;
    op->accepted = -1;
    return postRead(listenSock, op);
}

extern "C" int cpPostSend_(int sock, CpOverlapped* op, const char* data, uint32_t length) {
    op->kind = CP_OP_WRITE;
    op->buffer = const_cast<char*>(data);
    op->length = length;
    op->done = 0;
    Locked locked;
    Slot* slot = slotOf(sock);
    if (!slot) return -1;
    if (slot->write) {
        errno = EBUSY;
        return -1;
    }
    slot->write = op;
    tryWrite(sock, *slot);
    watch(sock, *slot);
    return 0;
}

extern "C" int cpCloseSocket_(int sock) {
    {
        Locked locked;
        auto found = g_port.slots.find(sock);
        if (found != g_port.slots.end()) {
            Slot& slot = found->second;
            if (slot.watched) epoll_ctl(g_port.epoll, EPOLL_CTL_DEL, sock, nullptr);
            if (slot.read) complete(slot.key, slot.read, 0, false, ECANCELED);
            if (slot.write) complete(slot.key, slot.write, slot.write->done, false, ECANCELED);
            g_port.slots.erase(found);
        }
    }
    return close(sock);
}

extern "C" void cpWake_(void) {
    uint64_t one = 1;
    ssize_t ignored = write(g_port.wake, &one, sizeof(one));
    (void)ignored;
}

extern "C" int cpWait_(CpCompletion* out, int timeoutMs) {
    {
        Locked locked;
        if (!g_port.ready.empty()) {
            *out = g_port.ready.front();
            g_port.ready.pop_front();
            return 1;
        }
    }
    epoll_event events[64];
    int count = epoll_wait(g_port.epoll, events, 64, timeoutMs);
    Locked locked;
    for (int i = 0; i < count; ++i) {
        const int sock = events[i].data.fd;
        if (sock == g_port.wake) {
            drainWake();
            continue;
        }
        // A socket closed (and its number perhaps reused) since the wait
        // returned: the tries below only find nothing to do.
        auto found = g_port.slots.find(sock);
        if (found == g_port.slots.end()) continue;
        Slot& slot = found->second;
        const bool hangup = events[i].events & (EPOLLERR | EPOLLHUP);
        if (slot.read && (events[i].events & EPOLLIN || hangup)) tryRead(sock, slot);
        if (slot.write && (events[i].events & EPOLLOUT || hangup)) tryWrite(sock, slot);
        watch(sock, slot);
    }
    if (g_port.ready.empty()) return 0;
    *out = g_port.ready.front();
    g_port.ready.pop_front();
    return 1;
}
