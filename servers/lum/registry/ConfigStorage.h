#ifndef SERVERS_LUM_CONFIGSTORAGE_H
#define SERVERS_LUM_CONFIGSTORAGE_H

#include "servers/lum/contracts/IApplication.h"
#include "interfaces/marshal/VorMessageBlockVector.h"

#include <ace/SString.h>

#include <cstdint>
#include <map>

// Where the registry keeps application profiles: one document per
// application under a sub-directory named by its status, and copies of
// replaced or removed profiles until the session managers have cleaned up
// after them. Results are 0, or a negative code with the error as the
// calling thread's last error; "raises" means a thrown VorException.
class ConfigStorage {
public:
    typedef std::map<ACE_CString, ACE_CString> ProfileMap;  // name -> profile text

    virtual int32_t deleteApplicationProfile(const ACE_CString& name, const ACE_CString& subDirectory) = 0;
    virtual int32_t moveApplicationProfile(const ACE_CString& name, const ACE_CString& fromSubDirectory,
                                           const ACE_CString& toSubDirectory) = 0;
    // Kept for the slot order; they do nothing and nobody calls them.
    virtual void reservedSlot2(const ACE_CString&, const ACE_CString&) = 0;
    virtual void reservedSlot3(const ACE_CString&, const ACE_CString&) = 0;
    // Makes sure the profile directory exists; raises.
    virtual void init() = 0;
    virtual int32_t saveApplicationProfile(const ACE_CString& name, const ACE_CString& subDirectory,
                                           const ACE_CString& profile) = 0;
    // <directory>/<name>.xml, without validation; raises.
    virtual void readApplicationProfile(const ACE_CString& name, ACE_CString& profile) = 0;
    // Adds every readable profile of the sub-directory; reports nothing.
    virtual void loadAllApplications(const ACE_CString& subDirectory, ProfileMap& profiles) = 0;
    // Schema validation of a text; raises on failure.
    virtual int32_t validateApplicationProfile(const ACE_CString& profile) = 0;
    virtual int32_t addAppProfileToCleanupDir(Ref<IApplication> application) = 0;
    virtual int32_t removeAppProfileFromCleanupDir(Ref<IApplication> application) = 0;
    // Appends one block (text and NUL) per stored copy; the caller owns them.
    virtual int32_t retrieveAppCleanupList(const ACE_CString& unused, VorMessageBlockVector& profiles) = 0;
    // Writes the GUID into the text; no file is touched.
    virtual int32_t updateApplicationProfileGuid(ACE_CString& profile, const ACE_CString& guid) = 0;
    virtual ~ConfigStorage() = default;
};

#endif
