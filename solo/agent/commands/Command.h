#ifndef SOLO_AGENT_COMMAND_H
#define SOLO_AGENT_COMMAND_H

#include "base/Referable.h"

#include <ace/SString.h>

#include <vector>

// Base of every agent command, held through Ref<Command>. Also holds the
// command-line routines that "start" and the daemon launches apply before
// they run a command line.
class Command : public virtual Referable {
public:
    explicit Command(const ACE_CString& keloHome = ACE_CString()) : m_keloHome(keloHome) {}

    virtual void Execute() = 0;
    virtual bool isStarted() = 0;

    // "ANK_MACHINE_TYPE" is the value of BINARY_TYPE (false and empty when it
    // is unset); every other name is the installation directory.
    bool getMachineType(const ACE_CString& name, ACE_CString& value);
    // Drops the word "kelo" and the character after it from the first "kelo"
    // behind "${ANK_TOP}"; false (out = in) without "${ANK_TOP}" or such a "kelo".
    static bool stripKeloFromCommand(const ACE_CString& in, ACE_CString& out);
    // Replaces at most the first two "${name}" references through
    // getMachineType; "${ANK_MACHINE_TYPE}" stays as written. False when a
    // name could not be resolved (it is listed and left in place).
    bool substituteVariables(const ACE_CString& in, ACE_CString& out, std::vector<ACE_CString>& unresolved);

protected:
    ACE_CString m_keloHome;
};

// Base of the three daemon launches.
class DaemonCommand : public virtual Command {
public:
    // The started daemon's process id, -1 before it runs.
    virtual int32_t getPid() = 0;
};

#endif
