#ifndef SERVERS_LUM_LUMADMINREQUESTHANDLER_H
#define SERVERS_LUM_LUMADMINREQUESTHANDLER_H

#include <ace/Event_Handler.h>

struct soap;
class LumAdminConnectionLoop;
class LumAdminTlsBridge;

// The accept thread's handler on the administration port: accepts each
// ready connection and hands it to the connection loop (through the TLS
// bridge when the port speaks TLS), or refuses it at once (503) when the
// connection gate's limits are reached; never reads.
// Allocated on the heap; deletes itself in handle_close.
class LumAdminRequestHandler : public ACE_Event_Handler {
public:
    // tls may be null (plain HTTP).
    LumAdminRequestHandler(struct soap* acceptor, LumAdminConnectionLoop* loop, LumAdminTlsBridge* tls);
    LumAdminRequestHandler(const LumAdminRequestHandler&) = delete;
    LumAdminRequestHandler& operator=(const LumAdminRequestHandler&) = delete;
    ACE_HANDLE get_handle() const override;
    // Accepts one connection and hands it on; a failure is logged. Always 0.
    int handle_input(ACE_HANDLE handle) override;
    int handle_close(ACE_HANDLE handle, ACE_Reactor_Mask mask) override;

private:
    struct soap* acceptor_;
    LumAdminConnectionLoop* loop_;
    LumAdminTlsBridge* tls_;
};

#endif
