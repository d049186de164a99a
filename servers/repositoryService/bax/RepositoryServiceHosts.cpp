// The host table of the core object: one status record per host of every
// package being installed or removed, and its persisted copy.
#include "servers/repositoryService/bax/RepositoryService.h"

#include "servers/repositoryService/bax/storage/AuditLog.h"
#include "servers/repositoryService/bax/BaxErrors.h"
#include "base/KeloI18n.h"
#include "servers/repositoryService/bax/storage/PstIndexFile.h"
#include "base/TextUtil.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <ctime>
#include <memory>
#include <new>

namespace {

VOR_LOGGER(repositoryServiceHostsLogger, "bax.repositoryService")

typedef ACE_Guard<ACE_Recursive_Thread_Mutex> Guard;

ACE_CString errorText(const IVorErrorInfo& error) {
    return vor::formatMessageArgs(static_cast<int32_t>(vor::messageId(error.getCode())), error.getArguments());
}

ACE_CString errorText(int32_t code, const vor::ArgList& arguments) {
    return vor::formatMessageArgs(static_cast<int32_t>(vor::messageId(code)), arguments);
}

void resetRecord(HMElement& record) {
    record.state = RepositoryService::ALLOCATING;
    record.resource = nullptr;
    record.text = "";
    record.time = std::time(nullptr);
    record.userName = "";
    record.uninstall = false;
}

// ".persist" refuses a text that would split its line (and the host would
// keep its old state there): one trailing line feed goes, other CR, LF and
// "|" become blanks.
ACE_CString persistableText(const ACE_CString& text) {
    ACE_CString out = bax::auditErrorText(text);
    for (size_t i = 0; i < out.length(); ++i)
        if (out[i] == '\r' || out[i] == '\n' || out[i] == '|') out[i] = ' ';
    return out;
}

}  // namespace

// The record of the host, or null with the DEBUG line of what is missing.
static HMElement* findRecord(HMPackageTable& hosts, const ACE_CString& package, const ACE_CString& host) {
    auto table = hosts.find(package);
    if (table == hosts.end()) {
        LOG4CXX_DEBUG(repositoryServiceHostsLogger(), "Could not find package: " << package.c_str());
        return nullptr;
    }
    auto record = table->second.find(host);
    if (record == table->second.end()) {
        LOG4CXX_DEBUG(repositoryServiceHostsLogger(), "No host entry for package: " << package.c_str());
        LOG4CXX_DEBUG(repositoryServiceHostsLogger(), "No host entry for host: " << host.c_str());
        return nullptr;
    }
    return record->second.get();
}

bool RepositoryService::createHMElement(const ACE_CString& package, const ACE_CString& host, const ACE_CString& user,
                                        Ref<IXrmRes> resource, bool uninstall) {
    Guard guard(hostLock_);
    if (!guard.locked()) return false;
    auto record = std::make_unique<HMElement>();
    record->state = ALLOCATING;
    record->resource = resource;
    record->time = std::time(nullptr);
    record->userName = user;
    record->uninstall = uninstall;
    HMHostTable& table = hosts_[package];
    auto old = table.find(host);
    if (old != table.end()) {
        record->state = old->second->state;
        if (record->state == ERROR) record->text = old->second->text;
    }
    if (record->resource && record->state == ALLOCATING) record->state = ALLOCATED;
    HMElement& stored = *(table[host] = std::move(record));
    updatePersistedState(package, host, stored);
    return stored.state == ALLOCATED;
}

int RepositoryService::updateHMStatus(const ACE_CString& package, const ACE_CString& host, const ACE_CString& user,
                                      int32_t state, const IVorErrorInfo* error, bool uninstall) {
    Guard guard(hostLock_);
    if (!guard.locked()) return -1;
    HMElement* record = findRecord(hosts_, package, host);
    if (!record) return -1;
    if (record->state == CANCELLED || (uninstall && record->state == UNINSTALLED) ||
        (!uninstall && record->state == INSTALLED))
        return -2;
    // The run's kind is the record's own: a report names no kind, and taking
    // the caller's would audit a finished uninstallation as an installation.
    if (user.length() > 0) record->userName = user;
    record->state = state;
    record->text = error ? errorText(*error) : ACE_CString();
    record->time = std::time(nullptr);
    if (state > RUNNING) writeHostAudit(*record, package, host);
    updatePersistedState(package, host, *record);
    return 0;
}

void RepositoryService::writeHostAudit(const HMElement& record, const ACE_CString& package, const ACE_CString& host) {
    const bool failed = record.state == ERROR;
    const int32_t id = record.uninstall ? (failed ? bax::AUDIT_UNINSTALL_FAILED : bax::AUDIT_UNINSTALLED)
                                        : (failed ? bax::AUDIT_INSTALL_FAILED : bax::AUDIT_INSTALLED);
    bax::writeAudit(id, {bax::auditName(record.userName), bax::auditName(package), bax::auditName(host),
                         failed ? bax::auditErrorText(record.text) : ACE_CString(bax::DEPLOY_CATEGORY)});
}

void RepositoryService::resetCancelErrorStatus(const ACE_CString& package, const ACE_CString& host) {
    Guard guard(hostLock_);
    if (!guard.locked()) return;
    HMElement* record = findRecord(hosts_, package, host);
    if (!record || (record->state != ERROR && record->state != CANCELLED)) return;
    LOG4CXX_DEBUG(repositoryServiceHostsLogger(), "Resetting host state to allocating: " << host.c_str());
    resetRecord(*record);
}

void RepositoryService::resetStatus(const ACE_CString& package, const ACE_CString& host, int32_t state) {
    Guard guard(hostLock_);
    if (!guard.locked()) return;
    HMElement* record = findRecord(hosts_, package, host);
    if (!record || record->state != state) return;
    LOG4CXX_DEBUG(repositoryServiceHostsLogger(), "Resetting host state to not deployed: " << host.c_str());
    resetRecord(*record);
}

Ref<IXrmRes> RepositoryService::getXRMByStatus(const ACE_CString& package, int32_t state) {
    Guard guard(hostLock_);
    if (!guard.locked()) return nullptr;
    auto table = hosts_.find(package);
    if (table == hosts_.end()) return nullptr;
    for (auto& [host, record] : table->second)
        if (record->state == state && record->resource) return record->resource;
    return nullptr;
}

int RepositoryService::clearXRM(const ACE_CString& package, const ACE_CString& host) {
    Guard guard(hostLock_);
    if (!guard.locked()) return -1;
    HMElement* record = findRecord(hosts_, package, host);
    if (!record) return -1;
    record->resource = nullptr;
    return 0;
}

// Whether a record's state passes a status filter: 0 every state, 2, 5 and 7
// a pair of states, any other value exactly that state.
static bool passesFilter(int32_t state, int32_t filter) {
    switch (filter) {
    case 0:
        return true;
    case RepositoryService::ALLOCATING:
        return state == RepositoryService::ALLOCATING || state == RepositoryService::ALLOCATED;
    case RepositoryService::DOWNLOADING:
        return state == RepositoryService::DOWNLOADING || state == RepositoryService::RUNNING;
    case RepositoryService::INSTALLED:
        return state == RepositoryService::INSTALLED || state == RepositoryService::UNINSTALLED;
    default:
        return state == filter;
    }
}

DplStatusList* RepositoryService::getHMStatus(const ACE_CString& package, int32_t filter) {
    Guard guard(hostLock_);
    if (!guard.locked()) return nullptr;
    std::unique_ptr<DplStatusList> list(new (std::nothrow) DplStatusList());
    if (!list) return nullptr;
    auto table = hosts_.find(package);
    if (table == hosts_.end() || table->second.empty()) {
        LOG4CXX_DEBUG(repositoryServiceHostsLogger(), "No status info for package: " << package.c_str());
        return list.release();
    }
    try {
        for (const auto& host : table->second)
            if (passesFilter(host.second->state, filter))
                list->append(host.first, host.second->text, static_cast<ACE_CDR::ULong>(host.second->state));
    } catch (const std::bad_alloc&) {
        // An entry that cannot be made ends the list early.
    }
    return list.release();
}

HMElement RepositoryService::getHostRecord(const ACE_CString& package, const ACE_CString& host) {
    Guard guard(hostLock_);
    HMElement copy;
    auto table = hosts_.find(package);
    if (table == hosts_.end()) return copy;
    auto record = table->second.find(host);
    if (record == table->second.end()) return copy;
    copy.state = record->second->state;
    copy.text = record->second->text;
    copy.time = record->second->time;
    copy.resource = record->second->resource;
    copy.userName = record->second->userName;
    copy.uninstall = record->second->uninstall;
    return copy;
}

void RepositoryService::setHostStateIfTimeout(const ACE_CString& package, const ACE_CString& runWord) {
    Guard guard(hostLock_);
    if (!guard.locked()) return;
    auto table = hosts_.find(package);
    if (table == hosts_.end()) return;
    const time_t now = std::time(nullptr);
    for (auto& [host, record] : table->second) {
        if (record->state != ALLOCATING && record->state != WAITING) continue;
        // Unsigned: a negative time-out never expires.
        if (static_cast<uint32_t>(now - record->time) <= static_cast<uint32_t>(hostTimeout_)) continue;
        const int32_t code = record->state == ALLOCATING ? bax::HOST_ALLOCATING_TIMEOUT : bax::HOST_WAITING_TIMEOUT;
        record->text = errorText(code, {runWord, package, host, toString(hostTimeout_)});
        record->state = ERROR;
        bax::writeAudit(record->uninstall ? bax::AUDIT_UNINSTALL_FAILED : bax::AUDIT_INSTALL_FAILED,
                        {bax::auditName(record->userName), bax::auditName(package), bax::auditName(host),
                         bax::auditErrorText(record->text)});
        updatePersistedState(package, host, *record);
    }
}

int32_t RepositoryService::setCancelStatus(const ACE_CString& package) {
    int32_t result = 0;
    {
        Guard guard(hostLock_);
        if (!guard.locked()) {
            // A failure must not read as success.
            vor::setLastError(new VorErrorInfo(bax::SERVICE_INIT_FAILED, VOR_LOCATION, "", "", {}));
            return bax::SERVICE_INIT_FAILED;
        }
        bool cancelled = false;
        auto table = hosts_.find(package);
        if (table != hosts_.end()) {
            for (auto& [host, record] : table->second) {
                if (record->state >= RUNNING) continue;
                LOG4CXX_DEBUG(repositoryServiceHostsLogger(), "Setting host state to CANCELLED: " << host.c_str());
                record->state = CANCELLED;
                updatePersistedState(package, host, *record);
                bax::writeAudit(record->uninstall ? bax::AUDIT_UNINSTALL_CANCELLED : bax::AUDIT_INSTALL_CANCELLED,
                                {bax::auditName(record->userName), bax::auditName(package), bax::DEPLOY_CATEGORY});
                cancelled = true;
            }
        }
        if (!cancelled) {
            vor::setLastError(new VorErrorInfo(bax::NOTHING_CANCELLED, VOR_LOCATION, "", "", {package}));
            result = bax::NOTHING_CANCELLED;
        }
    }
    IVorErrorInfo* kept = vor::takeLastError();
    cleanupPackageInstallers();
    vor::setLastError(kept);
    return result;
}

void RepositoryService::removeHMAll() {
    HMPackageTable dropped;
    {
        Guard guard(hostLock_);
        dropped.swap(hosts_);
    }
    // The records' slots are released outside the lock.
}

void RepositoryService::updatePersistedState(const ACE_CString& package, const ACE_CString& host,
                                             const HMElement& record) {
    if (record.state != ALLOCATING && !isFinished(record.state)) return;
    Guard guard(persistLock_);
    if (!persisted_) return;
    if (record.state == ALLOCATING) {
        // So a run cut short by a restart comes back as ERROR with this text.
        persisted_->addServiceEntry(package, host, record.time, ERROR,
                                    errorText(bax::RUN_INTERRUPTED, {package, host}));
    } else {
        persisted_->addServiceEntry(package, host, record.time, record.state, persistableText(record.text));
    }
    persisted_->writeServiceFile();
}

void RepositoryService::removePersistedState(const ACE_CString& package) {
    if (package.length() == 0) return;
    HMHostTable dropped;
    bool present = false;
    {
        Guard guard(hostLock_);
        auto table = hosts_.find(package);
        if (table != hosts_.end()) {
            dropped.swap(table->second);
            hosts_.erase(table);
            present = true;
        }
    }
    if (!present) return;
    Guard guard(persistLock_);
    if (!persisted_) return;
    persisted_->removeServiceEntryByName(package);
    persisted_->writeServiceFile();
}
