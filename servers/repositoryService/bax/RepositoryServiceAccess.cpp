// Access control of the core object: consumer ids, resource groups, target
// hosts and role levels, all answered by the orchestration layer.
#include "servers/repositoryService/bax/RepositoryService.h"

#include "servers/repositoryService/bax/BaxErrors.h"
#include "common/logging/ErrorLog.h"
#include "resource/OrkRUDResManager.h"
#include "security/SecurityErrors.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <arpa/inet.h>
#include <log4cxx/logger.h>
#include <netdb.h>
#include <strings.h>

#include <memory>

namespace {

VOR_LOGGER(repositoryServiceAccessLogger, "bax.repositoryService")

const char* const INTERNAL_GROUP = "InternalResourceGroup";

int32_t raise(int32_t code, const ACE_CString& argument) {
    vor::setLastError(new VorErrorInfo(code, VOR_LOCATION, "", "", {argument}));
    return code;
}

// The first IPv4 address of the name, in network order; fallback when none.
// Linux: getaddrinfo restricted to AF_INET.
uint32_t firstAddress(const ACE_CString& name, uint32_t fallback) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found) return fallback;
    const uint32_t address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return address;
}

bool startsWithLetter(const ACE_CString& name) {
    return (name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z');
}

}  // namespace

int32_t RepositoryService::authenticate(const ACE_CString& token, ACE_CString& answerToken, ACE_CString& userName) {
    VorData reply;
    std::string user;
    int32_t result;
    {
        std::lock_guard<std::mutex> guard(securityLock_);
        result = securityServer_.start(VorData(token.c_str(), static_cast<uint32_t>(token.length())), reply, user);
    }
    // A log-on names its user: an accepted token without one logs no one on.
    if (result >= 0 && user.empty()) {
        vor::setLastError(new VorErrorInfo(vor_security::NO_USER_NAME, VOR_LOCATION, "", "", {}));
        result = vor_security::NO_USER_NAME;
    }
    if (result < 0) {
        // Never the token itself.
        LOG4CXX_DEBUG(repositoryServiceAccessLogger(), "RepositoryService::authenticate()" << ": " << "Authentication failed");
        return result;
    }
    answerToken = reply.data() ? reply.data() : "";
    userName = user.c_str();
    return 0;
}

int32_t RepositoryService::checkConsumerId(const ACE_CString& consumerId, ACE_CString resourceGroup) {
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        return RUDResManager::instance()->checkConsumer(consumerId, resourceGroup);
    });
    if (result >= 0) return result;
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (error) vor::logError(repositoryServiceAccessLogger(), log4cxx::Level::getWarn(), *error);
    return result;
}

int32_t RepositoryService::checkResourceGroup(const ACE_CString& group) {
    return VOR_GUARDED([&]() -> int32_t {
        std::vector<ACE_CString> hosts;
        RUDResManager::instance()->getHostGroupInfo(group, hosts);
        if (hosts.empty()) {
            delete vor::takeLastError();
            return raise(bax::GROUP_HAS_NO_HOSTS, group);
        }
        return 0;
    });
}

int32_t RepositoryService::checkHostName(const ACE_CString& host) {
    return VOR_GUARDED([&]() -> int32_t {
        std::vector<ACE_CString> hosts;
        RUDResManager::instance()->getHostGroupInfo(INTERNAL_GROUP, hosts);
        if (hosts.empty()) {
            delete vor::takeLastError();
            return raise(bax::GROUP_HAS_NO_HOSTS, INTERNAL_GROUP);
        }
        for (const ACE_CString& entry : hosts)
            if (compareHostName(host, entry)) return 0;
        return raise(bax::HOST_NOT_IN_CLUSTER, host);
    });
}

bool RepositoryService::compareHostName(const ACE_CString& a, const ACE_CString& b) {
    if (a.length() == 0 || b.length() == 0) return false;
    const size_t n = std::min(a.length(), b.length());
    const auto dotWithin = [n](const ACE_CString& name) {
        const size_t dot = name.find('.');
        return dot == ACE_CString::npos || dot <= n;
    };
    const bool samePrefix = strncasecmp(a.c_str(), b.c_str(), n) == 0;
    if (dotWithin(a) && dotWithin(b) && samePrefix) {
        const ACE_CString& longer = a.length() >= b.length() ? a : b;
        if (a.length() == b.length() || longer[n] == '.') return true;
    }
    if (startsWithLetter(a) && startsWithLetter(b) && !samePrefix) return false;
    // Two names that cannot be resolved never match.
    return firstAddress(a, 0) == firstAddress(b, 0xffff);
}

int RepositoryService::requiredLevel(int32_t kind) {
    if (kind < 1 || kind > 10) return 0;
    return kind == 4 || kind == 8 || kind == 9 || kind == 10 ? 3 : 2;
}

int32_t RepositoryService::checkPermission(const ACE_CString& user, const ACE_CString& consumerId, int32_t& kind,
                                          const ACE_CString& owner) {
    // The orchestration client may refuse by its result or by throwing:
    // both end here as a negative code with the error as last error.
    return VOR_GUARDED([&]() -> int32_t {
        const int32_t result = RUDResManager::instance()->checkUserRole(user, consumerId, requiredLevel(kind), owner);
        return result < 0 ? result : 0;
    });
}

int32_t RepositoryService::getConsumerIdsForUser(ACE_CString user, std::vector<ACE_CString>& consumerIds) {
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        return RUDResManager::instance()->checkUserRole(consumerIds, user, 0);
    });
    if (result < 0) delete vor::takeLastError();
    return result;
}
