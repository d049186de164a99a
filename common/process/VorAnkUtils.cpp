#include "common/process/VorAnkUtils.h"

#include "base/VorException.h"
#include "solo/librud/rud.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <cmath>

namespace {
VOR_LOGGER(vorAnkUtilsLogger, "common.VorAnkUtils")
}

VorAnkUtils* VorAnkUtils::instance() {
    static VorAnkUtils utils;
    return &utils;
}

bool VorAnkUtils::isGridMode() {
    LOG4CXX_DEBUG(vorAnkUtilsLogger(), "VorAnkUtils::isGridMode()" << " Entered.");
    if (!probed_) {
        VOR_GUARDED([this]() -> int32_t {
            // The single-host library accepts any consumer path, even this one.
            if (rud_verifyconsumerpath(nullptr, "invalid", "") == 0) gridMode_ = false;
            return 0;
        });
        probed_ = true;
    }
    LOG4CXX_DEBUG(vorAnkUtilsLogger(), "VorAnkUtils::isGridMode()" << " Exit with value: <" << gridMode_ << ">.");
    return gridMode_;
}

void VorAnkUtils::versionFromIdentification(float version, int32_t build, uint32_t& major, uint32_t& minor,
                                            uint32_t& patch) {
    double whole = std::floor(version);
    major = static_cast<uint32_t>(whole);
    minor = static_cast<uint32_t>(std::lround((version - whole) * 10.0)) % 10;
    patch = static_cast<uint32_t>(build);
}

bool VorAnkUtils::getAnkVersion(uint32_t& major, uint32_t& minor, uint32_t& patch) {
    LOG4CXX_DEBUG(vorAnkUtilsLogger(), "VorAnkUtils::getAnkVersion()" << " Entered.");
    if (major_ != 0 || minor_ != 0 || patch_ != 0) {
        major = major_;
        minor = minor_;
        patch = patch_;
        return true;
    }
    major = 1;
    minor = 2;
    patch = 3;
    bool identified = true;
    if (isGridMode()) {
        rud_handle* handle = rud_open(nullptr);
        if (!handle) {
            identified = false;
        } else {
            rud_unameinfo* info = rud_uname(handle);
            identified = info != nullptr;
            if (info) {
                versionFromIdentification(info->version, info->patch, major, minor, patch);
                rud_free_uname(info);
            }
            rud_close(handle);
        }
    }
    major_ = major;
    minor_ = minor;
    patch_ = patch;
    return identified;
}

bool VorAnkUtils::offersSharedTop(uint32_t major, uint32_t minor, uint32_t patch) {
    return major >= 2 || minor > 2 || (minor == 2 && patch >= 3);
}

bool VorAnkUtils::isAnkSharedTopAvailable() {
    LOG4CXX_DEBUG(vorAnkUtilsLogger(), "VorAnkUtils::isAnkSharedTopAvailable()" << " Entered.");
    uint32_t major = 0, minor = 0, patch = 0;
    getAnkVersion(major, minor, patch);
    return offersSharedTop(major, minor, patch);
}
