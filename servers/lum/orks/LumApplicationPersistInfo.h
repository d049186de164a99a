#ifndef SERVERS_LUM_LUMAPPLICATIONPERSISTINFO_H
#define SERVERS_LUM_LUMAPPLICATIONPERSISTINFO_H

#include "common/persist/IPersistable.h"

#include <ace/CDR_Stream.h>

#include <cstdint>

// The director's record of one consumer's session manager: the application
// name (never filled by the director), the manager's URL, its ork id and the
// interface version it registered with. Encoded as the four fields in that
// order: three CDR strings and an unsigned 32-bit integer.
class LumApplicationPersistInfo : public IPersistable {
public:
    // The type name the record factory knows it by.
    static const char* const TYPE_NAME;

    LumApplicationPersistInfo() = default;

    IPersistable* clone() const override;
    // "app<name>, orkUrl<url>, orkId<id>, orkVer<version>".
    ACE_CString toString() const override;
    // Not stored on its own: false.
    bool deserialize(const ACE_Message_Block* block) override;
    bool deserialize(ACE_InputCDR& in) override;
    // Not stored on its own: null.
    ACE_Message_Block* serialize() override;
    bool serialize(ACE_OutputCDR& out) override;

    const ACE_CString& getAppName() const { return appName_; }
    void setAppName(const ACE_CString& name) { appName_ = name; }
    const ACE_CString& getOrkUrl() const { return orkUrl_; }
    void setOrkUrl(const ACE_CString& url) { orkUrl_ = url; }
    const ACE_CString& getOrkId() const { return orkId_; }
    void setOrkId(const ACE_CString& orkId) { orkId_ = orkId; }
    uint32_t getOrkVersion() const { return orkVersion_; }
    void setOrkVersion(uint32_t version) { orkVersion_ = version; }

private:
    ACE_CString appName_;
    ACE_CString orkUrl_;
    ACE_CString orkId_;
    uint32_t orkVersion_ = 0;
};

#endif
