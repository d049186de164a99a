#ifndef SOLO_LIBRUD_RUDMESSAGES_H
#define SOLO_LIBRUD_RUDMESSAGES_H

#include <cstdint>

// Catalogue message ids the library logs (texts in the message catalogue).
namespace rud {

enum MessageId : int32_t {
    MSG_SERVICE_ENTRY_MISSING = 65003,    // service name, file path
    MSG_NO_HANDLE = 65012,
    MSG_NO_REGISTRATION = 65013,
    MSG_NO_CLIENT_NAME = 65014,
    MSG_NO_CALLBACKS = 65015,
    MSG_NO_ADD_RESOURCE = 65016,
    MSG_AGENT_PORT_ZERO = 65017,
    MSG_AGENT_CONNECT_FAILED = 65018,     // host, port
    MSG_AGENT_SEND_FAILED = 65019,        // command text
    MSG_AGENT_NO_REPLY = 65020,
    MSG_AGENT_REFUSED = 65021,            // host, command text
    MSG_AGENT_CLOSE_FAILED = 65022,       // host
    MSG_FILE_NOT_OPENED = 65023,          // path
    MSG_HOST_UNKNOWN = 65024,             // host
    MSG_LINE_BAD_PORT = 65025,            // line
    MSG_LINE_NO_HOST = 65026,             // line
    MSG_HOST_NO_SLOTS = 65027,            // host
    MSG_LINE_NO_OS_TYPE = 65028,          // line
    MSG_LINE_NO_CPU_FACTOR = 65029,       // line
    MSG_NAME_NOT_KNOWN = 65030,           // requester or service name
    MSG_ALLOCATION_UNKNOWN = 65031,       // allocation id
    MSG_CONTAINER_UNKNOWN = 65032,        // container id
    MSG_AGENT_UNAVAILABLE = 65033,        // host, port
    MSG_AGENT_COMMAND_FAILED = 65034,     // host, port, command text
    MSG_LOCATE_NO_NAME = 65035,
    MSG_LOCATE_NO_OUTPUT = 65036,
    MSG_REGISTRATION_INVALID = 65038,
    MSG_FILE_NOT_READ = 65039,
    MSG_CLIENT_NAME_IN_USE = 65040,       // client name
    MSG_DELIVERY_NOT_STARTED = 65041,
    MSG_CLIENT_NOT_REGISTERED = 65042,    // client name
    MSG_REGISTRATION_NO_NAME = 65043,
    MSG_REGISTRATION_MISSING = 65044,
    MSG_REGISTRATION_NO_CALLBACKS = 65045,
    MSG_REPLY_NOT_QUEUED = 65046,
    MSG_CLIENT_CONTAINER_UNKNOWN = 65047, // container id
    MSG_NO_INSTANCE_MANAGER_SLOTS = 65055,
    MSG_LINE_BAD_TYPE = 65056,            // line
    MSG_HOST_LISTED_TWICE = 65057,        // host
    MSG_SERVICE_LISTED_TWICE = 65058,     // type word
};

}  // namespace rud

#endif
