#include "servers/ork/history/HistoryConfig.h"

#include "common/process/VorAnkUtils.h"
#include "base/VorUtil.h"
#include "common/xml/VorXmlUtil.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <cstdlib>

namespace {

VOR_LOGGER_REF(historyConfigLogger, "DataHistory.utils.HistoryConfig")

ACE_CString baseDirectory() {
    const char* confDir = std::getenv("ANK_CONFDIR");
    const ACE_CString trimmed = vor::trim(confDir ? confDir : "");
    if (trimmed.length() > 0 && VorAnkUtils::instance()->isGridMode()) return trimmed + "/../../kelo/work";
    return ".";
}

}  // namespace

HistoryConfig::HistoryConfig() : baseDirectory_(baseDirectory()), path_(baseDirectory_ + "/history") {}

IHistoryConfig* HistoryConfig::make() { return new HistoryConfig(); }

void HistoryConfig::setPath(const ACE_CString& value) {
    const ACE_CString trimmed = vor::trim(value);
    if (trimmed.length() == 0) return;
    path_ = vor::isRelativePath(trimmed) ? baseDirectory_ + "/" + trimmed : trimmed;
}

void HistoryConfig::parse(const xercesc::DOMNode* element) {
    auto present = [&](const char* name, ACE_CString& value) {
        return VorXmlUtil::findAttribute(element, name, value) && value.length() > 0;
    };
    ACE_CString value;
    if (present("pollFrequency", value)) pollFrequency_ = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    if (present("fileSwitchTime", value)) fileSwitchTime_ = std::strtod(value.c_str(), nullptr) * 3600;
    if (present("fileSwitchSize", value))
        fileSwitchSize_ = static_cast<uint64_t>(std::strtoull(value.c_str(), nullptr, 10)) * 1048576;
    if (present("path", value)) setPath(value);
    if (present("lastingPeriod", value))
        lastingPeriod_ = std::strtod(value.c_str(), nullptr) * 3600;
    else if (present("lastingPeriodInSeconds", value))
        lastingPeriod_ = std::strtod(value.c_str(), nullptr);
    if (present("delimiter", value)) delimiter_ = value[0];
    LOG4CXX_DEBUG(historyConfigLogger(), "HistoryConfig::parse " << "RetryDelay: <" << retryDelay_ << ">, PollFrequency: <"
                                                    << pollFrequency_ << ">, FileSwitchTime(sec): <" << fileSwitchTime_
                                                    << ">, FileSwitchSize: <" << fileSwitchSize_ << ">, Path: <"
                                                    << path_.c_str() << ">, LastingPeriod(sec): <" << lastingPeriod_
                                                    << ">, Delimiter: <" << delimiter_ << ">.");
}

void HistoryConfig::setAttribute(const ACE_CString& name, const ACE_CString& value) {
    const char* prefix = "HistoryConfig::setAttribute ";
    if (name == "ioRetryDelay") {
        retryDelay_ = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        LOG4CXX_DEBUG(historyConfigLogger(), prefix << "Setting RetryDelay: <" << retryDelay_ << ">.");
    } else if (name == "pollFrequency") {
        pollFrequency_ = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        LOG4CXX_DEBUG(historyConfigLogger(), prefix << "Setting PollFrequency: <" << pollFrequency_ << ">.");
    } else if (name == "fileSwitchTime") {
        fileSwitchTime_ = std::strtod(value.c_str(), nullptr) * 3600;
        LOG4CXX_DEBUG(historyConfigLogger(), prefix << "Setting FileSwitchTime(sec): <" << fileSwitchTime_ << ">.");
    } else if (name == "fileSwitchSize") {
        const uint64_t megabytes = std::strtoull(value.c_str(), nullptr, 10);
        fileSwitchSize_ = megabytes * 1048576;
        LOG4CXX_DEBUG(historyConfigLogger(), prefix << "Setting FileSwitchSize(MB): <" << megabytes << ">.");
    } else if (name == "path") {
        setPath(value);
        LOG4CXX_DEBUG(historyConfigLogger(), prefix << "Setting Path: <" << path_.c_str() << ">.");
    } else if (name == "lastingPeriodInSeconds") {
        lastingPeriod_ = std::strtod(value.c_str(), nullptr);
        LOG4CXX_DEBUG(historyConfigLogger(), prefix << "Setting LastingPeriod(sec): <" << lastingPeriod_ << ">.");
    } else if (name == "lastingPeriod") {
        lastingPeriod_ = std::strtod(value.c_str(), nullptr) * 3600;
        LOG4CXX_DEBUG(historyConfigLogger(), prefix << "Setting LastingPeriod(sec): <" << lastingPeriod_ << ">.");
    } else if (name == "delimiter") {
        delimiter_ = value.length() > 0 ? value[0] : '\0';
        LOG4CXX_DEBUG(historyConfigLogger(), prefix << "Setting Delimiter: <" << delimiter_ << ">.");
    }
}
