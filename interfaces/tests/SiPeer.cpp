// A service process's side of the instance protocol for the tests: connects
// to the port given as its argument, registers, answers one Invoke with the
// input's octets reversed, and ends at Deregister (status 0) or on anything
// unexpected (status 1).
#include "interfaces/instance/SiOpCodes.h"
#include "interfaces/instance/SiRequests.h"
#include "interfaces/instance/SiResponses.h"
#include "interfaces/instance/SiSocket.h"

#include <ace/INET_Addr.h>
#include <ace/SOCK_Connector.h>
#include <ace/SOCK_Stream.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

int fail(const char* what) {
    fprintf(stderr, "si peer: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return fail("usage: si_test_peer <port>");
    ACE_SOCK_Stream stream;
    ACE_SOCK_Connector connector;
    ACE_INET_Addr address(static_cast<u_short>(std::atoi(argv[1])), "127.0.0.1");
    if (connector.connect(stream, address) == -1) return fail("cannot connect");

    si::RegisterSi registration("1234", std::to_string(getpid()));
    si::CdrHeader registerHeader(si::PROTOCOL_VERSION, si::OP_REGISTER);
    if (!si::sendMessage(stream.get_handle(), registration.marshal(registerHeader))) return fail("register not sent");

    si::ReadAhead ahead;
    for (;;) {
        si::CdrHeader header;
        ACE_Message_Block* body = nullptr;
        if (si::readMessage(stream.get_handle(), ahead, header, body) != si::ReadResult::OK) return fail("no request");
        std::unique_ptr<ACE_Message_Block, void (*)(ACE_Message_Block*)> held(
            body, [](ACE_Message_Block* b) { b->release(); });
        if (header.getOpCode() == si::OP_DEREGISTER) return 0;
        if (header.getOpCode() != si::OP_INVOKE) return fail("unexpected request");
        si::InvokeServiceRequest request;
        if (!request.unmarshal(body->rd_ptr(), body->length())) return fail("request not read");
        std::string octets;
        if (request.getInput()) octets.assign(request.getInput()->rd_ptr(), request.getInput()->length());
        std::reverse(octets.begin(), octets.end());
        ACE_Message_Block output(octets.size() + 1);
        output.copy(octets.data(), octets.size());
        si::InvokeServiceResponse answer("1234", nullptr, 3, request.getSessionId(), request.getTaskId(), &output);
        si::CdrHeader answerHeader(si::PROTOCOL_VERSION, si::OP_INVOKE_RESPONSE);
        if (!si::sendMessage(stream.get_handle(), answer.marshal(answerHeader))) return fail("answer not sent");
    }
}
