#ifndef SERVERS_TEP_DAEMON_INETSIHANDLER_H
#define SERVERS_TEP_DAEMON_INETSIHANDLER_H

#include "servers/tep/daemon/service/ISiHandler.h"
#include "interfaces/instance/SiSocket.h"
#include "common/sync/FutexMutex.h"
#include "base/VorErrorInfo.h"

#include <ace/SString.h>
#include <log4cxx/logger.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>

class ACE_Message_Block;

namespace si {
class BasicServiceResponse;
class CdrHeader;
class ICdrAble;
}  // namespace si

// The instance protocol over TCP on 127.0.0.1. The listener stays for the
// instance's life, so successive processes of one instance (restarts) find
// the same port; each registration replaces the connection. Every read and
// the registration run on the instance's broker thread; interrupt may come
// from another thread, so whole sends are serialised by the send lock.
//
// Only a process of this manager's own user (or root) may register: the
// port is open to every local user, and whoever registers receives the
// session's data and answers its tasks. Another user's connection is closed
// with a WARN naming its address, and the accept goes on.
namespace tep {

class InetSiHandler : public ISiHandler {
public:
    // Judges an accepted connection; true admits it. `address` is the
    // peer's "a.b.c.d:port" for the log line.
    typedef std::function<bool(int socket, std::string& address)> PeerCheck;

    InetSiHandler();
    ~InetSiHandler() override;
    InetSiHandler(const InetSiHandler&) = delete;
    InetSiHandler& operator=(const InetSiHandler&) = delete;

    uint16_t init() override;
    int32_t close() override;
    int32_t registerSi(ServiceProperty& property, int32_t timeout) override;
    int32_t deregisterSi(ServiceProperty& property, int32_t timeout) override;
    int32_t loadService(ServiceProperty& property, int32_t timeout) override;
    int32_t unloadService(ServiceProperty& property, int32_t timeout) override;
    int32_t createService(ServiceProperty& property, int32_t timeout) override;
    int32_t destroyService(ServiceProperty& property, int32_t timeout) override;
    int32_t updateSession(ServiceProperty& property, SessionProperty& session, int32_t timeout,
                          bool resendAll) override;
    int32_t bind(ServiceProperty& property, SessionProperty& session, int32_t timeout) override;
    int32_t unbind(ServiceProperty& property, SessionProperty& session, int32_t timeout) override;
    int32_t invoke(ServiceProperty& property, SessionProperty* session, TaskProperty& task, int32_t timeout) override;
    int32_t interrupt(ServiceProperty& property, int32_t timeout) override;
    int32_t getLastSystemError() const override { return lastSystemError_; }
    int getListenHandle() const override { return listenHandle_; }
    // Closes the listener only; the registered process keeps its connection.
    void closeListener();

    // Replaces the peer rule (the platform's internal-listener check); for
    // tests that cannot run a peer as another user.
    void setPeerCheck(PeerCheck check) { peerCheck_ = std::move(check); }

private:
    static const log4cxx::LoggerPtr& logger();

    void closeConnection();
    // Accepts within a second the first connection that passes the peer
    // rule; -1 when none came (the reason in ioError_).
    int acceptService();
    // 0, or -1 (ioError_ tells why).
    int sendRequest(si::ICdrAble& message, uint16_t opCode, ServiceProperty& property);
    // Sends the message's octets under the send lock: 0, or -1 (ioError_
    // tells why).
    int sendOctets(const si::BodyWriter& message);
    int receiveResponseHeader(const char* trace, uint16_t expected, int32_t timeout, si::CdrHeader& header);
    int receiveResponse(const char* trace, si::ICdrAble& message, const si::CdrHeader& header);
    // Reads the body of the header's length into the kept buffer or a new
    // one: the block with the body from rd_ptr, for the caller to decode and
    // give to keepBody; null when it could not be read (ioError_ tells why).
    ACE_Message_Block* receiveBody(const char* trace, const si::CdrHeader& header);
    // 0 for a body decoded well; else -1, logged, with ioError_ EPROTO.
    int decoded(const char* trace, bool good);
    // One request and its reply; the reply code, or the service's error thrown.
    int32_t exchange(const char* trace, si::ICdrAble& request, uint16_t opCode, si::BasicServiceResponse& reply,
                     uint16_t replyOpCode, int32_t timeout, ServiceProperty& property, bool storeControlCode,
                     int32_t errorCode, const vor::ArgList& arguments);
    // Sends a request that has no reply; a failure raises errorCode.
    void sendOnly(si::ICdrAble& request, uint16_t opCode, ServiceProperty& property, int32_t errorCode,
                  const vor::ArgList& arguments);
    // Reads a reply's header and body: 0, or -1 (ioError_ tells why).
    int receiveReplyOnly(const char* trace, si::ICdrAble& reply, uint16_t replyOpCode, int32_t timeout);
    // Reads a reply's header and body; a failure raises errorCode.
    void receiveReply(const char* trace, si::ICdrAble& reply, uint16_t replyOpCode, int32_t timeout,
                      int32_t errorCode, const vor::ArgList& arguments);
    // Raises errorCode with the arguments and the text of ioError_ last.
    [[noreturn]] void raiseWithErrorText(int32_t errorCode, vor::ArgList arguments);
    int32_t replyCode(si::BasicServiceResponse& reply, ServiceProperty& property, bool storeControlCode);
    // The kept reply buffer made ready for a body of the length; null when
    // there is none or the body is too large for it.
    ACE_Message_Block* keptBody(size_t length);
    // Keeps a small reply's buffer for the next reply; releases any other.
    void keepBody(ACE_Message_Block* body);
    // Reads exactly length octets by the deadline (none: no limit).
    int readFully(char* data, size_t length, const struct timespec* deadline);
    // Gives the connection's receives this time-out (0: none), unless it has
    // it already; false when it could not be set.
    bool setReceiveWait(int32_t seconds);
    // The text of ioError_, which it records as the last system error.
    ACE_CString errorText();

    int listenHandle_ = -1;
    int connection_ = -1;
    si::ReadAhead ahead_;  // what the last reply's receive brought beyond it (the reading thread's)
    ACE_Message_Block* keptBody_ = nullptr;  // the reading thread's reply buffer, kept between replies
    uint16_t port_ = 0;
    // Taken by every request; held across its send, so a sender that finds
    // it taken sleeps at once.
    tranzo::FutexMutex sendLock_;
    // Deadline of the reply in progress: the body is read within what the
    // header left of the caller's time-out.
    struct timespec replyDeadline_ = {0, 0};
    bool replyHasDeadline_ = false;
    // The connection's receive time-out in seconds (0 none, -1 unknown).
    int32_t receiveWait_ = 0;
    // The reply's next receive may wait on that time-out, which is the
    // reply's whole time: set for each reply, spent by its first receive.
    bool waitArmed_ = false;
    int32_t ioError_ = 0;
    int32_t lastSystemError_ = 0;
    PeerCheck peerCheck_;
};

}  // namespace tep

#endif
