#ifndef SERVERS_LUM_LUMADMINPEER_H
#define SERVERS_LUM_LUMADMINPEER_H

#include <netinet/in.h>

// The remote peer of an administration connection: across the TLS bridge
// when the port speaks TLS (the socket is then the bridge's local end, whose
// own peer is this process), else the socket's own peer. False when unknown.
bool adminConnectionPeer(int socket, sockaddr_in& peer);

#endif
