#ifndef SERVERS_ORK_FRONTEND_DIRECTORCHANNELTAKER_H
#define SERVERS_ORK_FRONTEND_DIRECTORCHANNELTAKER_H

#include <cstdint>

namespace tranzo {
class Channel;
}

namespace frontend {

// Takes the channel the director opened to the client listener: the
// director link implements it, so that the front end below it can hand the
// channel up without knowing the link.
class DirectorChannelTaker {
public:
    virtual ~DirectorChannelTaker() = default;
    // The channel comes with a reference for the taker.
    virtual int32_t takeDirectorChannel(tranzo::Channel* channel) = 0;
};

}  // namespace frontend

#endif
