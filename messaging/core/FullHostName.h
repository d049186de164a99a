#ifndef MESSAGING_FULLHOSTNAME_H
#define MESSAGING_FULLHOSTNAME_H

namespace tranzo {

// The local host's fully qualified name as the name service knows it (the
// canonical name, else the reverse look-up of its IPv4 address; the plain
// host name when neither holds a "."), or null when the host's address
// cannot be resolved. The text lives in a process-wide buffer, found once.
const char* getFullHostName();

}  // namespace tranzo

#endif
