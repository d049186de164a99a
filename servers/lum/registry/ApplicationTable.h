#ifndef SERVERS_LUM_APPLICATIONTABLE_H
#define SERVERS_LUM_APPLICATIONTABLE_H

#include "servers/lum/contracts/IConfig.h"

#include <mutex>

// The registered applications, one entry per exact name. Any member may
// run on any thread; the table's lock comes before an application's.
class ApplicationTable {
public:
    ApplicationTable() = default;
    ApplicationTable(const ApplicationTable&) = delete;
    ApplicationTable& operator=(const ApplicationTable&) = delete;

    // The entry of that name, or none.
    Ref<IApplication> find(const ACE_CString& name);
    // Enters the application under the name; false when the name is taken.
    bool add(const ACE_CString& name, Ref<IApplication> application);
    // Takes the entry of that name out and hands it back (none when absent).
    Ref<IApplication> remove(const ACE_CString& name);
    // Takes the entry out only while it is still that application (not one
    // made under the same name since).
    void withdraw(const ACE_CString& name, Ref<IApplication> application);
    // The first application of the consumer (enabledOnly: an enabled one), or none.
    Ref<IApplication> findByConsumer(const ACE_CString& consumerId, bool enabledOnly);
    // Adds the applications that pass the filters (see IConfig::queryApplications).
    void query(const ACE_CString& nameFilter, const vor::TextList& consumerFilters, const ACE_CString& statusFilter,
               IConfig::ApplicationMap& applications);
    IConfig::ApplicationMap copy();

private:
    IConfig::ApplicationMap applications_;
    std::recursive_mutex lock_;
};

#endif
