// One-off questions to the orchestration layer (user roles, consumer paths,
// resource requirements, host groups) and the publication of service
// addresses. Each check opens a handle of its own and closes it on every
// path; none touches the consumer map.
#include "resource/OrkRUDResManager.h"

#include "common/logging/ErrorLog.h"
#include "resource/HostGroupAnswer.h"
#include "resource/OrkCallRUDAPI.h"
#include "resource/ResLog.h"
#include "resource/ResManagerSupport.h"
#include "resource/ResourceErrors.h"
#include "base/VorException.h"
#include "base/VorLog.h"

#include <functional>

namespace {

using resmngr::raise;
using resmngr::shown;

log4cxx::LoggerPtr orkRUDResManagerChecksLogger() { return resmngr::managerLogger(); }

ACE_CString lastRudErrorText() { return resmngr::rudErrorText(resmngr::rudErrno()); }

// Runs the body on a handle of its own, closed on every path.
int32_t withOwnHandle(const std::function<int32_t(rud_handle*)>& body,
                      const std::function<void(const ACE_CString&)>& openFailed) {
    rud_handle* handle = nullptr;
    const int32_t result = vor::runGuarded(__FILE__, __LINE__, [&]() -> int32_t {
        if (call_rud_open(handle) != 0) {
            openFailed(lastRudErrorText());
            return -1;
        }
        return body(handle);
    });
    if (handle) call_rud_close(handle);
    return result;
}

// The user's roles, freed when it goes.
class Roles {
public:
    Roles(rud_handle* handle, const ACE_CString& userName) {
        count_ = rud_getroles4user(handle, userName.c_str(), &roles_);
        if (count_ < 0)
            raise(resmngr::RES_ROLE_QUERY_FAILED, VOR_LOCATION,
                  vor::ArgList{userName, "rud_getroles4user()", lastRudErrorText()});
        if (!roles_) count_ = 0;
    }
    ~Roles() { rud_free_role_array(roles_, count_); }
    Roles(const Roles&) = delete;
    Roles& operator=(const Roles&) = delete;

    int32_t count() const { return count_; }
    int32_t level(int32_t index) const { return roles_[index].level; }
    ACE_CString consumer(int32_t index) const { return shown(roles_[index].name); }

private:
    rud_role* roles_ = nullptr;
    int32_t count_ = 0;
};

// Level 1 holds every consumer; a smaller level carries more rights. An
// owner narrows the check to the owner unless the role is stronger than asked.
bool roleAllows(int32_t level, const ACE_CString& roleConsumer, const ACE_CString& consumerId, int requiredLevel,
                const ACE_CString& owner, const ACE_CString& userName) {
    const bool onConsumer = level == 1 || (roleConsumer == consumerId && level <= requiredLevel);
    const bool asOwner = owner.length() == 0 || level < requiredLevel || userName == owner;
    return onConsumer && asOwner;
}

[[noreturn]] void raiseRoleQueryOpen(const ACE_CString& userName, const ACE_CString& errorText) {
    raise(resmngr::RES_ROLE_QUERY_FAILED, VOR_LOCATION, vor::ArgList{userName, "call_rud_open()", errorText});
}

}  // namespace

int32_t RUDResManager::checkUserRole(const ACE_CString& userName, const ACE_CString& consumerId, int requiredLevel,
                                     const ACE_CString& owner) {
    const char* operation = "RUDResManager::checkUserRole() : ";
    VOR_LOG_ALL(orkRUDResManagerChecksLogger(), "Enter " << operation << "Consumer Id='" << consumerId << "'." << "userName='" << userName
                                   << "'.");
    const int32_t result = withOwnHandle(
        [&](rud_handle* handle) -> int32_t {
            bool allowed = false;
            {
                Roles roles(handle, userName);
                for (int32_t i = 0; i < roles.count() && !allowed; ++i)
                    allowed = roleAllows(roles.level(i), roles.consumer(i), consumerId, requiredLevel, owner, userName);
            }
            if (!allowed) raise(resmngr::RES_NO_ROLE, VOR_LOCATION, vor::ArgList{userName, consumerId});
            return 0;
        },
        [&](const ACE_CString& errorText) { raiseRoleQueryOpen(userName, errorText); });
    if (result == 0) return 0;
    vor::logLastError(orkRUDResManagerChecksLogger(), log4cxx::Level::getWarn());
    VOR_LOG_ALL(orkRUDResManagerChecksLogger(), "Exit " << operation << "Consumer Id='" << consumerId << "'." << "userName='" << userName
                                  << "'.");
    return result;
}

int32_t RUDResManager::checkUserRole(std::vector<ACE_CString>& consumers, const ACE_CString& userName,
                                     int highestLevel) {
    const char* operation = "RUDResManager::checkUserRole() : ";
    VOR_LOG_ALL(orkRUDResManagerChecksLogger(), "Enter " << operation << "userName='" << userName << "'.");
    const int32_t result = withOwnHandle(
        [&](rud_handle* handle) -> int32_t {
            Roles roles(handle, userName);
            if (roles.count() == 0) raise(resmngr::RES_NO_ROLE, VOR_LOCATION, vor::ArgList{userName});
            for (int32_t i = 0; i < roles.count(); ++i)
                if (highestLevel == 0 || highestLevel >= roles.level(i)) consumers.push_back(roles.consumer(i));
            return 0;
        },
        [&](const ACE_CString& errorText) { raiseRoleQueryOpen(userName, errorText); });
    if (result == 0) return 0;
    vor::logLastError(orkRUDResManagerChecksLogger(), log4cxx::Level::getWarn());
    VOR_LOG_ALL(orkRUDResManagerChecksLogger(), "Exit " << operation << "userName='" << userName << "'.");
    return result;
}

int32_t RUDResManager::checkConsumer(const ACE_CString& consumer, const ACE_CString& resourceGroup) {
    const char* operation = "RUDResManager::checkConsumer() : ";
    VOR_LOG_ALL(orkRUDResManagerChecksLogger(), "Enter " << operation << "consumer='" << consumer << "'." << " resource group = "
                                   << resourceGroup);
    auto refused = [&](const ACE_CString& errorText) {
        raise(resmngr::RES_CONSUMER_REFUSED, VOR_LOCATION, vor::ArgList{consumer, resourceGroup, errorText});
    };
    const int32_t result = withOwnHandle(
        [&](rud_handle* handle) -> int32_t {
            if (rud_verifyconsumerpath(handle, consumer.c_str(), resourceGroup.c_str()) != 0)
                refused(lastRudErrorText());
            return 0;
        },
        refused);
    VOR_LOG_ALL(orkRUDResManagerChecksLogger(), "Exit " << operation << "consumer='" << consumer << "'.");
    return result;
}

int32_t RUDResManager::checkResReq(const ACE_CString& resReq) {
    const char* operation = "RUDResManager::checkResReq() : ";
    VOR_LOG_ALL(orkRUDResManagerChecksLogger(), "Enter " << operation << "res req='" << resReq);
    if (resReq.length() == 0 || resReq == "any") return 0;
    auto refused = [&](const ACE_CString& errorText) {
        raise(resmngr::RES_REQUIREMENT_REFUSED, VOR_LOCATION, vor::ArgList{resReq, errorText});
    };
    const int32_t result = withOwnHandle(
        [&](rud_handle* handle) -> int32_t {
            if (rud_verifyresreq(handle, resReq.c_str()) != 0) refused(lastRudErrorText());
            return 0;
        },
        refused);
    VOR_LOG_ALL(orkRUDResManagerChecksLogger(), "Exit " << operation << "res req='" << resReq);
    return result;
}

int32_t RUDResManager::getHostGroupInfo(const ACE_CString& hostGroup, std::vector<ACE_CString>& hosts) {
    const char* operation = "RUDResManager::getHostGroupInfo";
    VOR_LOG_ALL(orkRUDResManagerChecksLogger(), "Enter " << operation);
    const int32_t result = withOwnHandle(
        [&](rud_handle* handle) -> int32_t {
            char* groups[] = {const_cast<char*>(hostGroup.c_str()), nullptr};
            const HostGroupAnswer records(handle, groups);
            for (int i = 0; i < records.count(); ++i) {
                // Every blank ends a name (two in a row give an empty one); the
                // piece after the last blank counts only when not empty.
                const ACE_CString list = shown(records[i].hosts);
                size_t start = 0;
                for (size_t blank = list.find(' '); blank != ACE_CString::npos; blank = list.find(' ', start)) {
                    hosts.push_back(list.substr(start, blank - start));
                    start = blank + 1;
                }
                if (start < list.length()) hosts.push_back(list.substr(start));
            }
            return 0;
        },
        [&](const ACE_CString& errorText) {
            raise(resmngr::RES_REQUIREMENT_REFUSED, VOR_LOCATION, vor::ArgList{hostGroup, errorText});
        });
    VOR_LOG_ALL(orkRUDResManagerChecksLogger(), "Exit " << operation);
    return result;
}

int32_t RUDResManager::registerURL(const std::vector<ACE_CString>& clientNames, const std::vector<ACE_CString>& urls) {
    const char* operation = "RUDResManager::registerURL() : ";
    VOR_LOG_ALL(orkRUDResManagerChecksLogger(), "Enter " << operation);
    const int32_t result = vor::runGuarded(__FILE__, __LINE__, [&]() -> int32_t {
        for (size_t i = 0; i < clientNames.size() && i < urls.size(); ++i) {
            rud_allocreply_list allocReplyList = {};
            rud_container_reply containerReply = {};
            rud_reclaim_reply_list reclaimReplyList = {};
            rud_handle* handle = nullptr;
            int outcome = 0;
            call_rud_register(clientNames[i], "", urls[i], &allocReplyList, &containerReply, &reclaimReplyList,
                              handle, false, outcome, 0, false);
            if (outcome == 0) {
                // Open for the life of the process: closing it would end the registration.
                std::lock_guard<std::mutex> guard(m_urlLock);
                m_urlHandles.push_back(handle);
                continue;
            }
            const int32_t error = resmngr::rudErrno();
            const ACE_CString errorText = resmngr::rudErrorText(error);
            // A refused registration keeps nothing open.
            if (handle) call_rud_close(handle);
            LOG4CXX_DEBUG(orkRUDResManagerChecksLogger(), operation << "clientName='" << clientNames[i]
                                              << "' is not registered. call_rud_register failed with ruderrno="
                                              << error << ", the error message returned from RUD is: " << errorText);
            raise(resmngr::RES_REGISTER_REFUSED, VOR_LOCATION,
                  vor::ArgList{clientNames[i], "NULL", urls[i], "", errorText});
        }
        return 0;
    });
    VOR_LOG_ALL(orkRUDResManagerChecksLogger(), "Exit hr='" << result << "' severity='" << (result < 0 ? 1 : 0) << "' code='"
                                      << (result & 0xFFFFFF) << "'.");
    return result;
}
