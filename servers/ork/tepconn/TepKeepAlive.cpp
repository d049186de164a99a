// The keep-alive of the instance-manager links: the setting, the connection
// object's sending and checking, and the manager's timer that drives them.
#include "servers/ork/tepconn/TepKeepAlive.h"

#include "common/sync/PeriodicManager.h"
#include "common/sync/ThreadInfo.h"
#include "messaging/core/Channel.h"
#include "servers/ork/tepconn/TepConnectionManager.h"
#include "servers/ork/tepconn/TepConnectionObject.h"
#include "servers/ork/tepconn/TepConnectionSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

using tepconn::logger;

namespace {
typedef std::lock_guard<TepConnectionLock> Guard;
const char* const KEEPALIVE_SETTING = "ORK_TEP_KEEPALIVE";
}  // namespace

int tepconn::keepAliveSeconds(const char* setting) {
    if (setting == nullptr || *setting == '\0') return 0;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(setting, &end, 10);
    if (errno != 0 || *end != '\0' || value < 3 || value > 3600) return 0;
    return static_cast<int>(value);
}

// Read once: the process keeps the setting it started with.
int tepconn::keepAliveSeconds() {
    static const int seconds = keepAliveSeconds(std::getenv(KEEPALIVE_SETTING));
    return seconds;
}

int tepconn::keepAliveInterval(int seconds) { return std::max(1, seconds / 3); }

void TepConnectionObject::KeepAliveResult(uint32_t number) {
    LOG4CXX_DEBUG(logger(), "TepConnectionObject::KeepAliveResult() : " << m_tepToRepresent.c_str() << " answered "
                                                                        << number << ".");
    // Every answer is noted in complete(); nothing else to do.
}

void TepConnectionObject::heard() {
    // Only the keep-alive asks when the peer was last heard from: every call
    // received passes here, and with the keep-alive off nothing is noted.
    if (tepconn::keepAliveSeconds() == 0) return;
    Guard guard(m_lock);
    m_keepAlive.heard();
}

void TepConnectionObject::keepAlive(int seconds) {
    uint32_t number = 0;
    {
        Guard guard(m_lock);
        // Only a registered instance manager on a live channel is asked: the
        // start-up time-out covers one that never registers.
        if (m_channel == nullptr || m_tepPid.length() == 0 || m_commLost || m_commLostPending || m_cleanUp) return;
        number = m_keepAlive.nextKeepAlive(seconds);
        if (number == 0 && m_linkError == 0) m_linkError = tepconn::KEEPALIVE_UNANSWERED;
    }
    if (number != 0) {
        // A send that fails reports the loss by itself.
        KeepAlive(number);
        return;
    }
    notifyOnTepCommLost(new VorErrorInfo(tepconn::COMMUNICATION_LOST, TEP_LOCATION, "", "", vor::ArgList()));
    // The peer may wake up later: it finds its link closed and ends.
    tranzo::Channel* channel = nullptr;
    {
        Guard guard(m_lock);
        channel = m_channel;
        m_channel = nullptr;
    }
    if (channel) channel->destroy();
}

void TepConnectionManager::startKeepAlive() {
    const int seconds = tepconn::keepAliveSeconds();
    if (seconds == 0) return;
    LOG4CXX_INFO(logger(), "Instance managers that answer no keep-alive within " << seconds << " s are given up.");
    const ACE_Time_Value interval(tepconn::keepAliveInterval(seconds));
    PeriodicManagerSingleton::instance()->registerMethod(
        makeThreadInfo(this, &TepConnectionManager::sendKeepAlives, seconds), interval, interval);
}

void TepConnectionManager::sendKeepAlives(int seconds) {
    std::vector<Ref<IVorTep>> teps;
    pthread_rwlock_rdlock(&m_mapLock);
    for (const auto& entry : m_registeredSResMap) teps.push_back(entry.second);
    pthread_rwlock_unlock(&m_mapLock);
    for (const Ref<IVorTep>& tep : teps)
        if (TepConnectionObject* connection = dynamic_cast<TepConnectionObject*>(tep.get()))
            connection->keepAlive(seconds);
}
