#include "ConfigManager.h"

#include "ApplicationProfile.h"
#include "ErrorLog.h"
#include "LumApplication.h"
#include "LumErrors.h"
#include "TextUtil.h"
#include "VorException.h"

#include <log4cxx/logger.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

log4cxx::LoggerPtr logger() {
    static log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("lum.configManager.LumConfigManager");
    return instance;
}

const char* const STATUSES[] = {"enabled", "enabledsaveworkload", "disabledsaveworkload", "disablednotsaveworkload"};
const ACE_CString XML_SUFFIX(".xml");

bool readText(const ACE_CString& path, ACE_CString& text) {
    std::ifstream in(path.c_str(), std::ios::binary);
    if (!in) return false;
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str().c_str();
    return true;
}

bool passesConsumerFilters(const ACE_CString& consumerId, const vor::TextList& filters) {
    if (filters.empty()) return true;
    for (const ACE_CString& filter : filters) {
        if (consumerId.length() < filter.length() || consumerId.substring(0, filter.length()) != filter) continue;
        if (consumerId.length() == filter.length()) return true;
        if ((filter.length() > 0 && filter[filter.length() - 1] == '/') || consumerId[filter.length()] == '/')
            return true;
    }
    return false;
}

}  // namespace

ConfigManager* ConfigManager::instance() { return ConfigManagerSingleton::instance(); }

int32_t ConfigManager::init(const ACE_CString& profileDirectory, const ACE_CString&) {
    profileDirectory_ = profileDirectory;
    for (const char* status : STATUSES) loadStatus(status);
    return 0;
}

void ConfigManager::loadStatus(const ACE_CString& status) {
    const ACE_CString directory = profileDirectory_ + "/" + status;
    DIR* listing = opendir(directory.c_str());
    if (!listing) return;
    // Names in byte order, as the registry adds them.
    std::map<ACE_CString, ACE_CString> files;
    while (dirent* entry = readdir(listing)) {
        const ACE_CString file(entry->d_name);
        if (file.length() < 4 || file.substring(file.length() - 4) != XML_SUFFIX) continue;
        files[file.substring(0, file.length() - 4)] = directory + "/" + file;
    }
    closedir(listing);
    for (const auto& [name, path] : files) {
        ACE_CString profileXml;
        if (!readText(path, profileXml)) {
            LOG4CXX_WARN(logger(), "ConfigManager::init()" << ": " << "Cannot read application profile " << path.c_str());
            continue;
        }
        addApplication(name, profileXml, status);
        std::lock_guard<std::recursive_mutex> guard(applicationsLock_);
        if (applications_.count(name)) profileFiles_[name] = path;
    }
}

void ConfigManager::addApplication(const ACE_CString& name, const ACE_CString& profileXml, const ACE_CString& status) {
    ApplicationProfile profile;
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        profile.parse(profileXml);
        return 0;
    });
    if (result < 0) {
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        LOG4CXX_WARN(logger(), "ConfigManager::init()" << ": " << "Application " << name.c_str()
                                                       << " not loaded: " << (error ? vor::errorLogText(*error).c_str() : ""));
        return;
    }
    Ref<IApplication> application(
        new Application(name, profile.getConsumerId(), profileXml, status, profile.isPreStartApplication()));
    std::lock_guard<std::recursive_mutex> guard(applicationsLock_);
    if (!applications_.emplace(name, application).second) {
        LOG4CXX_WARN(logger(), "ConfigManager::addApplication()" << ": " << "An application with the name: "
                                                                 << name.c_str() << " already exists.");
        return;
    }
    LOG4CXX_DEBUG(logger(), "ConfigManager::addApplication()" << ": " << "Add new application: " << name.c_str() << "("
                                                              << status.c_str() << ")");
}

int32_t ConfigManager::set(const ACE_CString& key, const ACE_CString& value) {
    std::lock_guard<std::mutex> guard(keysLock_);
    auto found = keys_.find(key);
    if (found != keys_.end() && found->second == value) return 0;
    keys_[key] = value;
    LOG4CXX_DEBUG(logger(), key.c_str() << " = " << value.c_str());
    return 0;
}

int32_t ConfigManager::set(const ACE_CString& key, int32_t value) { return set(key, toString(value)); }

int32_t ConfigManager::get(const ACE_CString& key, ACE_CString& value) {
    return VOR_GUARDED([&]() -> int32_t {
        std::lock_guard<std::mutex> guard(keysLock_);
        auto found = keys_.find(key);
        if (found == keys_.end()) {
            LOG4CXX_WARN(logger(), "Internal error. Configuration key <" << key.c_str() << "> not found");
            vor::throwError(lum::CONFIG_KEY_MISSING, "", VOR_LOCATION, {key});
        }
        value = found->second;
        return 0;
    });
}

int32_t ConfigManager::get(const ACE_CString& key, int32_t& value) {
    ACE_CString text;
    const int32_t result = get(key, text);
    if (result == 0) value = std::atoi(text.c_str());
    return result;
}

int32_t ConfigManager::findApplication(const ACE_CString& name, Ref<IApplication>& application) {
    std::lock_guard<std::recursive_mutex> guard(applicationsLock_);
    auto found = applications_.find(name);
    application = found == applications_.end() ? Ref<IApplication>() : found->second;
    return 0;
}

ConfigManager::ApplicationMap ConfigManager::getApplications() {
    std::lock_guard<std::recursive_mutex> guard(applicationsLock_);
    return applications_;
}

int32_t ConfigManager::queryApplications(const ACE_CString& nameFilter, const vor::TextList& consumerFilters,
                                         const ACE_CString& stateFilter, ApplicationMap& applications) {
    std::lock_guard<std::recursive_mutex> guard(applicationsLock_);
    for (const auto& [name, application] : applications_) {
        if (nameFilter.length() > 0 && name != nameFilter) continue;
        if (!passesConsumerFilters(application->getConsumerId(), consumerFilters)) continue;
        const char* state = application->isEnabled() ? "enabled" : "disabled";
        if (stateFilter.length() > 0 && stateFilter.find(state) == ACE_CString::npos) continue;
        applications[name] = application;
    }
    return 0;
}

int32_t ConfigManager::deleteAppProfile(const ACE_CString& name, const VorData&, bool) {
    return VOR_GUARDED([&]() -> int32_t {
        std::lock_guard<std::recursive_mutex> guard(applicationsLock_);
        if (applications_.erase(name) == 0) {
            LOG4CXX_WARN(logger(), "ConfigManager::deleteAppProfile()" << ": " << "Invalid application name: "
                                                                       << name.c_str());
            vor::throwError(lum::APPLICATION_UNKNOWN, "", VOR_LOCATION, {name});
        }
        auto file = profileFiles_.find(name);
        if (file != profileFiles_.end()) {
            std::remove(file->second.c_str());
            profileFiles_.erase(file);
        }
        LOG4CXX_DEBUG(logger(), "ConfigManager::deleteAppProfile()" << ": " << "remove application: " << name.c_str());
        return 0;
    });
}

int32_t ConfigManager::getAppProfileCleanupList(const ACE_CString&, VorMessageBlockVector&) { return 0; }

int32_t ConfigManager::markAppsCleaned(const VorMessageBlockVector&) { return 0; }
