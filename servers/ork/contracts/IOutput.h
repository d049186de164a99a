#ifndef SERVERS_ORK_IOUTPUT_H
#define SERVERS_ORK_IOUTPUT_H

#include "servers/ork/contracts/ITask.h"

#include <ace/Message_Block.h>

#include <cstdint>

// One task's result on its way from an instance-manager connection to the
// task's session. Short-lived: built for one call and lent to it; receivers
// take what they need during the call and never keep the pointer.
class IOutput {
public:
    virtual ~IOutput() = default;

    virtual Ref<ITask> getTask() = 0;
    // The output the service produced, not a new reference: whoever keeps it
    // takes it over. Null when there is none.
    virtual ACE_Message_Block* getOutputMessage() = 0;
    // When the instance manager handed the task to the service and when it
    // had the answer (seconds); 0 when not reported.
    virtual int32_t getStartTime() = 0;
    virtual int32_t getEndTime() = 0;
};

#endif
