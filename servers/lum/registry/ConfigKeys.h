#ifndef SERVERS_LUM_CONFIGKEYS_H
#define SERVERS_LUM_CONFIGKEYS_H

#include <ace/SString.h>

#include <map>
#include <mutex>

// The director's configuration keys, as the daemon set them from its
// settings. Any member may run on any thread.
class ConfigKeys {
public:
    ConfigKeys() = default;
    ConfigKeys(const ConfigKeys&) = delete;
    ConfigKeys& operator=(const ConfigKeys&) = delete;

    // Raises 25013 for a key never set.
    void get(const ACE_CString& key, ACE_CString& value);
    void set(const ACE_CString& key, const ACE_CString& value);

private:
    std::map<ACE_CString, ACE_CString> keys_;
    std::mutex lock_;
};

#endif
