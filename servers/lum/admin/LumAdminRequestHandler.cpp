/*
 * Accepts one connection for each readiness event and decides its fate on the accept thread.
 * handle_input() takes the socket from gSOAP, asks the gate to admit the peer's address, and then
 * either refuses and closes it or passes it, wrapped by the bridge under TLS, to the loop. Errors
 * are logged on the spot, so one failed accept does not end accepting.
 */
#include "servers/lum/admin/LumAdminRequestHandler.h"

#include "interfaces/adminsoap/AdminSoap.h"
#include "common/logging/ErrorLog.h"
#include "servers/lum/admin/LumAdminConnectionGate.h"
#include "servers/lum/admin/LumAdminConnectionLoop.h"
#include "servers/lum/admin/LumAdminTlsBridge.h"
#include "servers/lum/admin/LumAdminHttpFraming.h"
#include "servers/lum/support/LumErrors.h"
#include "base/TextUtil.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <ace/Message_Block.h>
#include <log4cxx/logger.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
VOR_LOGGER(lumAdminRequestHandlerLogger, "lum.adminManager.LumAdminRequestHandler")

// The runtime keeps the accepted peer's address text in `host`.
ACE_CString peerAddress(const struct soap* soap) { return soap->host; }
}  // namespace

LumAdminRequestHandler::LumAdminRequestHandler(struct soap* acceptor, LumAdminConnectionLoop* loop,
                                               LumAdminTlsBridge* tls)
    : acceptor_(acceptor), loop_(loop), tls_(tls) {}

// The reactor asks for this handle at registration, so the port must be bound by then.
ACE_HANDLE LumAdminRequestHandler::get_handle() const {
    LOG4CXX_DEBUG(lumAdminRequestHandlerLogger(), "AdminRequestHandler::get_handle(): socket handle " << acceptor_->master);
    return acceptor_->master;
}

int LumAdminRequestHandler::handle_input(ACE_HANDLE) {
    const char* scope = "LumAdminRequestHandler::handle_input()";
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        const SOAP_SOCKET socket = soap_accept(acceptor_);
        if (!soap_valid_socket(socket)) {
            const ACE_CString reason = std::strerror(acceptor_->errnum ? acceptor_->errnum : errno);
            LOG4CXX_WARN(lumAdminRequestHandlerLogger(), scope << ": " << "Internal error: Failed to accept soap request.");
            vor::throwError(lum::ADMIN_ACCEPT_FAILED, "", VOR_LOCATION, {reason});
        }
        LOG4CXX_DEBUG(lumAdminRequestHandlerLogger(), scope << ": " << "AdminRequestHandler::handle_input: Dispatching connection from "
                                      << peerAddress(acceptor_).c_str() << " socket " << socket);
        // Session managers started later inherit nothing of the connection.
        fcntl(socket, F_SETFD, FD_CLOEXEC);
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        LumAdminConnectionGate& gate = loop_->gate();
        // Starts as a refusal: when getpeername fails there is no address to count the connection
        // under, and it is turned away.
        LumAdminConnectionGate::Admission admission = LumAdminConnectionGate::TOTAL_FULL;
        if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) == 0) {
            // For a peer at its limit this gives PEER_FULL; makeRoomFor() then tries to give up an
            // idle connection, and the second admit decides. If no room could be made, PEER_FULL
            // stands and the connection is refused.
            admission = gate.admit(socket, peer.sin_addr.s_addr);
            // A peer's idle connections cannot lock its real clients out:
            // the oldest makes way for the new one.
            if (admission == LumAdminConnectionGate::PEER_FULL && loop_->makeRoomFor(peer.sin_addr.s_addr))
                admission = gate.admit(socket, peer.sin_addr.s_addr, true);
        }
        if (admission != LumAdminConnectionGate::ADMITTED) {
            // Refused before anything is read: the limits keep the port
            // (and the process's descriptors) for the other peers.
            sendAdminRefusal(socket, 503);
            ::close(socket);
            LOG4CXX_WARN(lumAdminRequestHandlerLogger(), scope << ": connection from " << peerAddress(acceptor_).c_str()
                                         << " refused: too many open administration connections");
            return 0;
        }
        // Under TLS the loop gets the bridge's local end, not the accepted socket; a negative
        // result leaves nothing to add.
        const int plain = tls_ ? tls_->wrap(socket) : socket;
        // An empty Handoff fits a fresh connection: no answer to write and no bytes read ahead.
        if (plain >= 0) loop_->add(plain, LumAdminConnectionLoop::Handoff());
        return 0;
    });
    if (result < 0) {
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        if (error) vor::logError(lumAdminRequestHandlerLogger(), log4cxx::Level::getWarn(), *error);
    }
    // A negative return would make the reactor drop this handler, and handle_close would delete
    // it, ending the accepting.
    return 0;
}

int LumAdminRequestHandler::handle_close(ACE_HANDLE handle, ACE_Reactor_Mask) {
    LOG4CXX_DEBUG(lumAdminRequestHandlerLogger(), "AdminRequestHandler::handle_close: handle " << handle);
    // The reactor calls this when it lets the handler go, as in LumAdminListener::stop(); no
    // member may be touched after the delete.
    delete this;
    return 0;
}
