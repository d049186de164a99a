#ifndef SERVERS_ORK_FRONTEND_CHANNELPARTS_H
#define SERVERS_ORK_FRONTEND_CHANNELPARTS_H

namespace tranzo {
class Channel;
class Proxy;
class Stub;
}  // namespace tranzo

namespace frontend {

// The stub, proxy and channel a connection or session holds towards its
// client: taken out under the holder's lock, released after it.
struct ChannelParts {
    tranzo::Stub* stub = nullptr;
    tranzo::Proxy* proxy = nullptr;
    tranzo::Channel* channel = nullptr;
    // Moves the three out of the holder's fields, leaving them empty.
    static ChannelParts take(tranzo::Stub*& stub, tranzo::Proxy*& proxy, tranzo::Channel*& channel);
    void release() const;
};

}  // namespace frontend

#endif
