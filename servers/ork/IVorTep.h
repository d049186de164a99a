#ifndef SERVERS_ORK_IVORTEP_H
#define SERVERS_ORK_IVORTEP_H

#include "ITask.h"
#include "IXrmRes.h"
#include "Referable.h"

#include <ace/SString.h>

#include <cstdint>
#include <vector>

// One instance manager as the sessions, the policies and the application
// resource manager use it, identified by its instance-manager id.
class IVorTep : public virtual Referable {
public:
    ~IVorTep() override = default;

    virtual ACE_CString getTepId() = 0;
    // The process id of the named service on the instance; 0 when it runs no such service.
    virtual int32_t getServicePid(const ACE_CString& serviceName) = 0;
    // The leased slot the instance runs on (its name is the host name).
    virtual Ref<IXrmRes> getXrmRes() = 0;
    // Appends the tasks sent to the instance and not yet answered.
    virtual void getTaskList(std::vector<Ref<ITask>>& tasks) = 0;
    // Writes the instance's state to the log at the level the selector names.
    virtual void dump(int32_t level) = 0;
};

#endif
