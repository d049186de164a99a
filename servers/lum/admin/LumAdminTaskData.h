#ifndef SERVERS_LUM_LUMADMINTASKDATA_H
#define SERVERS_LUM_LUMADMINTASKDATA_H

#include "IAdminCommand.h"

#include <ace/SString.h>

#include <chrono>
#include <cstdint>
#include <string>

class ACE_Message_Block;

// One administration request in flight: a connection to read (no command,
// the accepted socket) or a command whose answer is due. Belongs to the
// worker queue, LumAdminExec's waiting map, or the worker that deletes it.
class LumAdminTaskData {
public:
    // Makes a new 36-character UUID client id.
    explicit LumAdminTaskData(Ref<IAdminCommand> command);
    virtual ~LumAdminTaskData() = default;

    // A message block whose data pointer is the item (not copied, not owned).
    ACE_Message_Block* toBlock();
    static LumAdminTaskData* fromBlock(ACE_Message_Block* block);

    Ref<IAdminCommand> command;
    ACE_CString clientId;
    int socket = -1;
    // A connection item: its whole request as the connection reader
    // collected it, what the peer sent after it, and the requests already
    // served on the connection.
    std::string request;
    std::string following;
    int32_t servedRequests = 0;
    // When a command still waiting for session managers gives up on them.
    std::chrono::steady_clock::time_point deadline{};
};

#endif
