#ifndef SERVERS_LUM_LUMRUDCONNECTOR_H
#define SERVERS_LUM_LUMRUDCONNECTOR_H

#include "servers/lum/contracts/IApplication.h"
#include "resource/IXrmRes.h"
#include "servers/lum/orks/LumXmlOsType.h"

#include <ace/SString.h>

#include <cstdint>
#include <vector>

// The director's side of its link to the resource-orchestration layer, over
// the process's resource manager (client name "LUM_SDK"): operations without
// state, run on the caller's thread. "Raises" below means the failure leaves
// as a VorException carrying the error; "logs" means it is written at WARN
// in the common error form and dropped, so the caller can always go on.
class RudConnector {
public:
    // Starts the resource manager with credential refresh and the keep-alive
    // consumer; 0 or the failure's code (the thread's last error).
    static int32_t init();
    // Publishes the three listener addresses under "LUM_SDK", "LUM_ADMIN"
    // and "LUM_ORK", in that order; 0 or the failure's code.
    static int32_t registerUrls(const ACE_CString& orkUrl, const ACE_CString& sdkUrl, const ACE_CString& adminUrl);
    // Registers a new ResConsumer of the application under its consumer id.
    // With retry, an orchestration daemon that does not answer (error 25)
    // is tried again every 5 seconds. Raises.
    static void registerConsumer(Ref<IApplication> application, bool retry);
    // Raises.
    static void unregisterConsumer(Ref<IApplication> application);
    // Asks for one slot of type "CPU_SLOT" for the consumer; INFO message
    // 25040 first ("ERROR" when it has no text). Raises.
    static void requestResource(const ACE_CString& consumerId, const ACE_CString& resReq,
                                const ACE_CString& resourceGroup);
    // Gives the slot back; nothing for a null slot. Logs.
    static void releaseResource(Ref<IXrmRes> resource);
    // Signal 7 to the slot's container; nothing for a null slot. Logs.
    static void stopContainer(Ref<IXrmRes> resource);
    // Cancels the consumer's allocation; the result is not looked at.
    static void cancel(const ACE_CString& consumerId);
    // Moves the slots the consumer kept over a director restart into
    // resources; requested tells whether it had asked for any. Raises.
    static void getResAllocated(const ACE_CString& consumerId, bool& requested, std::vector<Ref<IXrmRes>>& resources);
    // Appends "name=value" when the director's environment sets the
    // variable (an empty value too); DEBUG "ORK env: <name>[=<value>]".
    static void addOrkEnv(std::vector<ACE_CString>& environment, const char* name);
    // Starts the session manager's command in a container on the slot, as
    // the entry's run-as user in its work directory. The environment gets
    // the service credential, then the director's transport variables that
    // are set; the credential is never logged. INFO message 25037. Raises.
    static void provision(const ACE_CString& command, std::vector<ACE_CString>& environment, const XmlOsType& osType,
                          Ref<IXrmRes> resource);

    // The transport variables and the task road's settings handed on to a
    // started session manager, in order.
    static const char* const ORK_ENVIRONMENT[14];
};

#endif
