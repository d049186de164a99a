/*
 * Looks the socket up in the active TLS bridge first and falls back to getpeername, so a
 * connection the bridge does not know still gets its own peer.
 */
#include "servers/lum/admin/LumAdminPeer.h"

#include "servers/lum/admin/LumAdminTlsBridge.h"

#include <sys/socket.h>

bool adminConnectionPeer(int socket, sockaddr_in& peer) {
    if (socket < 0) return false;
    LumAdminTlsBridge* tls = LumAdminTlsBridge::active();
    if (tls && tls->peerOf(socket, peer)) return true;
    socklen_t length = sizeof peer;
    return getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
}
