#include "solo/agent/listener/RequestReader.h"

#include "solo/agent/support/AgentMessages.h"
#include "base/KeloI18n.h"
#include "base/TextUtil.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>

namespace {
VOR_LOGGER(requestReaderLogger, "agent.RequestReader")

const size_t READ_CHUNK = 4096;
}  // namespace

ACE_CString peerText(const ACE_INET_Addr& peer) {
    char address[64] = "";
    peer.addr_to_string(address, sizeof address);
    return address;
}

RequestReader::RequestReader(int32_t timeoutSeconds, int32_t maxLength)
    : timeout_(timeoutSeconds), maxLength_(static_cast<size_t>(maxLength)) {}

void RequestReader::add(std::unique_ptr<AcceptedConnection> connection) {
    Pending pending;
    pending.connection = std::move(connection);
    pending.deadline = std::chrono::steady_clock::now() + timeout_;
    pending_.push_back(std::move(pending));
}

void RequestReader::addPollEntries(std::vector<pollfd>& entries) const {
    for (const Pending& pending : pending_)
        entries.push_back(pollfd{pending.connection->stream.get_handle(), POLLIN, 0});
}

void RequestReader::readReady(const pollfd* entries, size_t count) {
    std::vector<Pending> still;
    for (size_t i = 0; i < pending_.size(); ++i) {
        const bool ready = i < count && (entries[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
        if (!ready || !readFrom(pending_[i])) still.push_back(std::move(pending_[i]));
    }
    pending_.swap(still);
}

bool RequestReader::readFrom(Pending& pending) {
    char buffer[READ_CHUNK];
    ssize_t length = ::recv(pending.connection->stream.get_handle(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (length < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return false;
    if (length <= 0) {
        LOG4CXX_ERROR(requestReaderLogger(), vor::messageText(agent_msg::REQUEST_NOT_READ).c_str());
        return true;
    }
    // The request ends at its first NUL; what follows it is not part of it.
    const char* end = std::find(buffer, buffer + length, '\0');
    pending.text.append(buffer, static_cast<size_t>(end - buffer));
    if (pending.text.size() > maxLength_) {
        LOG4CXX_ERROR(requestReaderLogger(), vor::formatMessage(agent_msg::REQUEST_TOO_LONG, peerText(pending.connection->peer),
                                                   toString(static_cast<unsigned long>(maxLength_)))
                                    .c_str());
        return true;
    }
    if (end == buffer + length) return false;
    AgentRequest request;
    request.connection = std::move(pending.connection);
    request.text = ACE_CString(pending.text.data(), pending.text.size());
    LOG4CXX_DEBUG(requestReaderLogger(), "Received data is ='" << request.text.c_str() << "'.");
    complete_.push_back(std::move(request));
    return true;
}

void RequestReader::dropLate(std::chrono::steady_clock::time_point now) {
    auto late = std::stable_partition(pending_.begin(), pending_.end(),
                                      [&](const Pending& pending) { return pending.deadline > now; });
    for (auto it = late; it != pending_.end(); ++it)
        LOG4CXX_ERROR(requestReaderLogger(), vor::formatMessage(agent_msg::REQUEST_TIMED_OUT, peerText(it->connection->peer),
                                                   toString(static_cast<long>(timeout_.count())))
                                    .c_str());
    pending_.erase(late, pending_.end());
}

std::chrono::milliseconds RequestReader::untilNextDeadline(std::chrono::steady_clock::time_point now,
                                                           std::chrono::milliseconds otherwise) const {
    std::chrono::milliseconds wait = otherwise;
    for (const Pending& pending : pending_) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(pending.deadline - now) +
                    std::chrono::milliseconds(1);
        wait = std::min(wait, std::max(left, std::chrono::milliseconds(0)));
    }
    return wait;
}

AgentRequest RequestReader::takeComplete() {
    AgentRequest request = std::move(complete_.front());
    complete_.pop_front();
    return request;
}
