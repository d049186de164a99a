#ifndef INTERFACES_CLIENTPARTS_H
#define INTERFACES_CLIENTPARTS_H

// The teardown of a blocking client's messaging parts, shared by the
// clients that hold a connector, a receiving stub, a typed sender, a proxy
// and a channel.

namespace clientparts {

// Gives up a counted part and forgets it.
template <class Part>
void destroy(Part*& part) {
    if (part) {
        part->destroy();
        part = nullptr;
    }
}

// The connection attempt first (cancelled while pending when asked), then
// the receiving side, the sender and the channel they share.
template <class Connector, class Stub, class Sender, class Proxy, class Channel>
void disconnect(Connector*& connector, Stub*& stub, Sender*& sender, Proxy*& proxy, Channel*& channel,
                bool cancelPending) {
    if (connector && cancelPending && channel) connector->cancel(channel);
    destroy(connector);
    destroy(stub);
    destroy(sender);
    destroy(proxy);
    destroy(channel);
}

}  // namespace clientparts

#endif
