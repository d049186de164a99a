#include "ank/install/hux/tests/DaemonReplies.h"

#include "ank/install/hux/rud/rud_api.h"
#include "ank/install/hux/rud/rud_xdr.h"

#include <functional>
#include <vector>

using testing_util::RudkdMessage;

namespace {

std::string encodeHex(const std::function<bool(XDR*, PacketHeader*)>& encode) {
    std::vector<char> buffer(1 << 16);
    XDR xdrs;
    xdrmem_create(&xdrs, buffer.data(), static_cast<uint32_t>(buffer.size()), XDR_ENCODE);
    PacketHeader header;
    initPacketHeader_(&header);
    if (!encode(&xdrs, &header)) return "FAILED";
    return testing_util::hexOf(std::string(buffer.data(), xdrs.x_ops->x_getpostn(&xdrs)));
}

}  // namespace

std::string unameReplyHex(const char* cluster) {
    return encodeHex([&](XDR* xdrs, PacketHeader* header) {
        rud_uname_t record{const_cast<char*>(cluster), const_cast<char*>("rudkd"), 1.2f, 0};
        rud_uname_t* pointer = &record;
        return xdr_rud_uname_(xdrs, &pointer, header) != 0;
    });
}

std::string registerReplyHex(const char* name) {
    return encodeHex([&](XDR* xdrs, PacketHeader* header) {
        rud_clientreg_t reg{const_cast<char*>(name), const_cast<char*>(""), nullptr, 2, 0};
        rud_allocinfolist_t allocs{};
        rud_containerinfolist_t containers{};
        return xdr_rud_clientreg_(xdrs, &reg, header) && xdr_rud_allocinfolist_(xdrs, &allocs, header) &&
               xdr_rud_containerinfolist_(xdrs, &containers, header);
    });
}

std::string acceptingScript(const char* cluster, const char* granted) {
    return "0 reply body=" + unameReplyHex(cluster) + "\n4 reply body=" + registerReplyHex(granted) + "\n";
}

Registration decodeRegistration(const RudkdMessage& message) {
    Registration result;
    std::vector<char> body(message.body.begin(), message.body.end());
    body.push_back(0);
    XDR xdrs;
    xdrmem_create(&xdrs, body.data(), static_cast<uint32_t>(message.body.size()), XDR_DECODE);
    PacketHeader header;
    initPacketHeader_(&header);
    header.version = message.words[0];
    rud_clientreg_t reg{};
    if (!xdr_rud_clientreg_(&xdrs, &reg, &header)) return result;
    result.decoded = true;
    result.name = reg.name ? reg.name : "";
    result.description = reg.description ? reg.description : "";
    result.flags = reg.flags;
    result.timeToLive = reg.timeToLive;
    xdr_free_(reinterpret_cast<rudxdrproc_t>(xdr_rud_clientreg_), &reg, nullptr);
    return result;
}
