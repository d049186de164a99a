#ifndef SERVERS_LUM_LUMADMINREQUESTHANDLER_H
#define SERVERS_LUM_LUMADMINREQUESTHANDLER_H

#include <ace/Event_Handler.h>

struct soap;
class LumAdminTaskHandler;

// The accept thread's handler on the administration port: accepts each
// ready connection and queues its item for the workers; never reads.
// Allocated on the heap; deletes itself in handle_close.
class LumAdminRequestHandler : public ACE_Event_Handler {
public:
    LumAdminRequestHandler(struct soap* acceptor, LumAdminTaskHandler* workers);
    ACE_HANDLE get_handle() const override;
    // Accepts one connection and queues it; a failure is logged. Always 0.
    int handle_input(ACE_HANDLE handle) override;
    int handle_close(ACE_HANDLE handle, ACE_Reactor_Mask mask) override;

private:
    struct soap* acceptor_;
    LumAdminTaskHandler* workers_;
};

#endif
