#ifndef SERVERS_LUM_IORKREGISTERSERVER_H
#define SERVERS_LUM_IORKREGISTERSERVER_H

#include "interfaces/director/IOrkRegister.h"
#include "interfaces/director/IOrkRegisterResp.h"
#include "interfaces/marshal/ServerSkeleton.h"

// The skeleton of the director's registration server on one session-manager
// channel: the stub "IOrkRegister" it serves and the IOrkRegisterResp sender
// through which the director talks to that manager. The registration
// methods and the profile and clean-up answers do nothing here; the answers
// to administration requests are the server's own.
class IOrkRegisterServer : public corvCDRMarshal::ServerSkeleton<IOrkRegister, IOrkRegisterRespClient> {
public:
    explicit IOrkRegisterServer(tranzo::Stub* stub)
        : ServerSkeleton(stub, "IOrkRegisterServer", "lum.orkManager.IOrkRegisterServer") {}

    void registerORK(const ACE_CString&, const ACE_CString&, corvCDRMarshal::Owned<VorStringVector>) override {}
    void registerORKEx(const ACE_CString&, const ACE_CString&, corvCDRMarshal::Owned<VorStringVector>,
                       uint32_t) override {}
    void unregisterORK(const ACE_CString&) override {}
    void orkStatus(const ACE_CString&, uint32_t) override {}
    void prestartApplicationResp(const ACE_CString&, corvCDRMarshal::Owned<IVorErrorInfo>) override {}
    void restartApplicationResp(const ACE_CString&, corvCDRMarshal::Owned<IVorErrorInfo>) override {}
    void cleanupApplicationsResp(VorMessageBlockVector&) override {}

protected:
    ~IOrkRegisterServer() override = default;
};

#endif
