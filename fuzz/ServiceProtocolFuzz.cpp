// The protocol between an instance manager and its service process, read
// on both ends: a message's header, then the body of the request or answer
// its operation code names (a registration without one), as the service
// driver and the instance manager's handler read them.
#include "fuzz/FuzzSupport.h"
#include "interfaces/instance/SiCdrHeader.h"
#include "interfaces/instance/SiRequests.h"
#include "interfaces/instance/SiResponses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* octets = reinterpret_cast<const char*>(data);
    si::CdrHeader header;
    if (size < si::CdrHeader::size() || !header.read(octets, si::CdrHeader::size())) return 0;
    const char* body = octets + si::CdrHeader::size();
    const size_t length = size - si::CdrHeader::size();
    const uint16_t code = header.getOpCode();
    if (std::unique_ptr<si::BasicServiceRequest> request = si::newRequest(code)) request->unmarshal(body, length);
    if (std::unique_ptr<si::BasicServiceResponse> answer = si::newResponse(code)) answer->unmarshal(body, length);
    si::RegisterSi registration;
    registration.unmarshal(body, length);
    return 0;
}
