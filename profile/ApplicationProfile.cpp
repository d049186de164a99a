#include "profile/ApplicationProfile.h"

#include "profile/HistoryConfigFactory.h"
#include "profile/ProfileErrors.h"
#include "profile/ProfileReading.h"
#include "common/xml/VorDOMErrorReporter.h"
#include "base/VorException.h"
#include "common/xml/VorXmlUtil.h"
#include "common/xml/XmlSafety.h"
#include "common/xml/XmlText.h"
#include "base/VorLogger.h"

#include <ace/Message_Block.h>
#include <log4cxx/logger.h>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/XMLException.hpp>

#include <cstring>
#include <strings.h>

using namespace profile_error;

namespace {

const char* const STORE_NAMES[] = {"PagingTasksInput", "PagingTasksOutput", "PagingCommonData",
                                   "JournalingSessions", "JournalingTasks",   "JournalingSessionTagConfig"};

VOR_LOGGER(applicationProfileLogger, "servers.common.utils.ApplicationProfile")

void initialiseXmlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { VorXmlUtil::initialize(); });
}

// The text from the block's read position up to its first NUL, never past
// the data the block (and the blocks chained to it) holds.
ACE_CString profileTextOf(const ACE_Message_Block* block) {
    ACE_CString text;
    for (const ACE_Message_Block* part = block; part; part = part->cont()) {
        const char* start = part->rd_ptr();
        const size_t length = part->length();
        if (const void* end = std::memchr(start, 0, length)) {
            text += ACE_CString(start, static_cast<const char*>(end) - start);
            break;
        }
        text += ACE_CString(start, length);
    }
    return text;
}

bool isTrueIgnoringCase(const ACE_CString& text) { return ::strcasecmp(text.c_str(), "true") == 0; }
bool isNoneIgnoringCase(const ACE_CString& text) { return ::strcasecmp(text.c_str(), "none") == 0; }

}  // namespace

ApplicationProfile::ApplicationProfile()
    : profileVersion_("3.1"), resReq_("select(!mg)"), policy_("R_Proportion"), defaultNumOfServices_(1),
      numOfPreloadedServices_(1), transientDisconnectionTimeout_(10), taskHighWaterMark_(1.0f),
      taskLowWaterMark_(0.0f), resourceBalanceInterval_(5), sessionSchedulingInterval_(500),
      applicationLingerTime_(300), tepStartUpTimeout_(120), preStartApplication_(false), flushDataAsap_(false),
      ioRetryDelay_(1), orkRecoveryTime_(10), historyConfig_(vor::createHistoryConfig()), destroyed_(false),
      blockHostOnTimeout_(true), blockHostOnVersionMismatch_(true) {
    for (const char* store : STORE_NAMES) pagingConfigurations_[store] = PagingConfiguration::getInstance(store);
}

ApplicationProfile::~ApplicationProfile() {
    tepExecutions_.clear();
    sessionTypes_.clear();
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    destroyed_ = true;
    sessionMetadata_.clear();
}

int32_t ApplicationProfile::init(const ACE_Message_Block* profileText) {
    LOG4CXX_DEBUG(applicationProfileLogger(), "ApplicationProfile::init Entered");
    int32_t result = VOR_GUARDED([&]() -> int32_t {
        if (!profileText || !profileText->data_block() || profileText->size() == 0)
            vor::throwError(NO_PROFILE_TEXT, "", VOR_LOCATION);
        parse(profileTextOf(profileText));
        return 0;
    });
    LOG4CXX_DEBUG(applicationProfileLogger(), "ApplicationProfile::init Exiting with result " << result);
    return result;
}

void ApplicationProfile::parse(const ACE_CString& profileText) {
    initialiseXmlOnce();
    vor::SafeDomParser parser;
    // Without a handler the parser stops silently at a well-formedness error
    // and leaves the tree read so far; the reporter makes that an error.
    VorDOMErrorReporter reporter(false);
    parser.setErrorHandler(&reporter);
    std::unique_ptr<xercesc::InputSource> source = vor::memorySource(profileText);
    try {
        parser.parse(*source);
    } catch (const xercesc::XMLException& e) {
        LOG4CXX_DEBUG(applicationProfileLogger(), "ApplicationProfile::parse " << VorXmlUtil::transcode(e.getMessage()).c_str());
        vor::throwError(XML_ERROR, "", VOR_LOCATION);
    }
    if (reporter.hadErrors()) {
        LOG4CXX_DEBUG(applicationProfileLogger(), "ApplicationProfile::parse " << reporter.getMessage().c_str());
        vor::throwError(XML_ERROR, "", VOR_LOCATION);
    }
    xercesc::DOMDocument* document = parser.getDocument();
    if (!document) vor::throwError(NO_PROFILE_TEXT, "", VOR_LOCATION);
    xercesc::DOMElement* root = document->getDocumentElement();
    if (!root) vor::throwError(NO_DOCUMENT_ELEMENT, "", VOR_LOCATION);

    parseDocumentElement(root);
    sessionTypes_[""].reset(new SessionType(""));
    checkProfile();
}

void ApplicationProfile::parseDocumentElement(const xercesc::DOMNode* root) {
    VorXmlUtil::findAttribute(root, "version", profileVersion_);
    if (!root->getFirstChild()) vor::throwError(NOT_AN_ELEMENT, "", VOR_LOCATION);
    vor::forEachChildElement(root, [this](const xercesc::DOMNode* child) {
        const ACE_CString name = VorXmlUtil::getNodeName(child);
        if (name == "Consumer")
            parseConsumer(child);
        else if (name == "KELO")
            parseKeloSection(child);
        else if (name == "SessionTypes")
            parseSessionTypes(child);
        else if (name == "Service")
            readService(child);
        else if (name == "ApplicationProfileGuid")
            parseApplicationProfileGuid(child);
        else if (name == "PackageVersion")
            parsePackageVersion(child);
    });
}

void ApplicationProfile::parseSessionTypes(const xercesc::DOMNode* element) {
    vor::requireElement(element, VOR_LOCATION);
    vor::forEachChildElement(element, [this](const xercesc::DOMNode* child) {
        if (!vor::isElementNamed(child, "Type")) return;
        const ACE_CString name = VorXmlUtil::getAttributeValue(child, "name");
        std::unique_ptr<SessionType> type(new SessionType(name));
        type->parse(child);
        sessionTypes_[name] = std::move(type);
    });
}

void ApplicationProfile::parseApplicationProfileGuid(const xercesc::DOMNode* element) {
    vor::requireElement(element, VOR_LOCATION);
    if (element->getFirstChild()) profileGuid_ = vor::firstChildText(element);
}

void ApplicationProfile::parsePackageVersion(const xercesc::DOMNode* element) {
    vor::requireElement(element, VOR_LOCATION);
    packageVersions_.emplace_back(VorXmlUtil::getAttributeValue(element, "packageName"),
                                  VorXmlUtil::getAttributeValue(element, "version"));
}

void ApplicationProfile::checkProfile() {
    const ACE_CString* defaultService = nullptr;
    for (const auto& service : services_) {
        const ACE_CString& name = service.first;
        const ServiceDeploymentInfo& info = service.second;
        if (info.packageName.length() == 0 && info.deploymentRequired)
            vor::throwError(PACKAGE_NEEDED, "", VOR_LOCATION, vor::ArgList{name, applicationName_});
        if (info.preExecCmd.length() > 0)
            vor::throwError(PRE_EXEC_COMMAND, "", VOR_LOCATION,
                            vor::ArgList{name, info.preExecCmd, applicationName_});
        if (info.defaultText.length() > 0 && isTrueIgnoringCase(info.defaultText)) {
            if (defaultService)
                vor::throwError(SECOND_DEFAULT_SERVICE, "", VOR_LOCATION, vor::ArgList{name, applicationName_});
            defaultService = &name;
        }
    }
    if (!defaultService && services_.size() == 1) defaultService = &services_.begin()->first;
    if (!defaultService) vor::throwError(NO_DEFAULT_SERVICE, "", VOR_LOCATION, vor::ArgList{applicationName_});

    for (auto& entry : sessionTypes_) {
        SessionType& type = *entry.second;
        if (type.getServiceName().length() == 0) type.setServiceName(*defaultService);
        if (!services_.count(type.getServiceName()))
            vor::throwError(NO_SUCH_SERVICE, "", VOR_LOCATION,
                            vor::ArgList{entry.first, type.getServiceName(), applicationName_});
    }
}

void ApplicationProfile::checkSessionTypes() const {
    for (const auto& entry : sessionTypes_) {
        const SessionType& type = *entry.second;
        if (isNoneIgnoringCase(type.getPersistSessionHistory()) && !isNoneIgnoringCase(type.getPersistTaskHistory()))
            vor::throwError(SESSION_HISTORY_NEEDED, "", VOR_LOCATION, vor::ArgList{entry.first});
    }
}

const SessionType& ApplicationProfile::sessionType(const ACE_CString& type) const {
    auto found = sessionTypes_.find(type);
    if (found == sessionTypes_.end()) vor::throwError(NO_SUCH_SESSION_TYPE, "", VOR_LOCATION, vor::ArgList{type});
    return *found->second;
}

bool ApplicationProfile::hasSessionType(const ACE_CString& type) const { return sessionTypes_.count(type) > 0; }

uint32_t ApplicationProfile::getSessionPriority(const ACE_CString& type) const {
    return sessionType(type).getPriority();
}

uint32_t ApplicationProfile::getSessionExpiryTime(const ACE_CString& type) const {
    return sessionType(type).getExpiryTime();
}

bool ApplicationProfile::isSessionRecoverable(const ACE_CString& type) const {
    return sessionType(type).isRecoverable();
}

const ACE_CString& ApplicationProfile::getPersistSessionHistory(const ACE_CString& type) const {
    return sessionType(type).getPersistSessionHistory();
}

const ACE_CString& ApplicationProfile::getPersistTaskHistory(const ACE_CString& type) const {
    return sessionType(type).getPersistTaskHistory();
}

uint32_t ApplicationProfile::getTaskRetryLimit(const ACE_CString& type) const {
    return sessionType(type).getTaskRetryLimit();
}

uint32_t ApplicationProfile::getSuspendGracePeriod(const ACE_CString& type) const {
    return sessionType(type).getSuspendGracePeriod();
}

uint32_t ApplicationProfile::getTaskCleanupPeriod(const ACE_CString& type) const {
    return sessionType(type).getTaskCleanupPeriod();
}

int32_t ApplicationProfile::getReclaimGracePeriod(const ACE_CString& type) const {
    return sessionType(type).getReclaimGracePeriod();
}

bool ApplicationProfile::isAbortSessionIfTaskFail(const ACE_CString& type) const {
    return sessionType(type).isAbortSessionIfTaskFail();
}

uint32_t ApplicationProfile::getSessionRetryLimit(const ACE_CString& type) const {
    return sessionType(type).getSessionRetryLimit();
}

const SessionType* ApplicationProfile::getSessionType(const ACE_CString& type) const { return &sessionType(type); }

const ACE_CString& ApplicationProfile::getSessionServiceName(const ACE_CString& type) const {
    return sessionType(type).getServiceName();
}

bool ApplicationProfile::getSessionMetadataConfig(const ACE_CString& tag, Ref<SessionMetadataConfig>& config) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (destroyed_) vor::throwError(PROFILE_DESTROYED, "", VOR_LOCATION);
    Ref<SessionMetadataConfig>& stored = sessionMetadata_[tag];
    if (!stored) stored = new SessionMetadataConfig(tag);
    config = stored;
    return false;
}

bool ApplicationProfile::findSessionMetadataConfig(const ACE_CString& tag, Ref<SessionMetadataConfig>& config) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (destroyed_) vor::throwError(PROFILE_DESTROYED, "", VOR_LOCATION);
    auto found = sessionMetadata_.find(tag);
    if (found == sessionMetadata_.end()) return false;
    config = found->second;
    return true;
}

void ApplicationProfile::addSessionMetadataConfig(const Ref<SessionMetadataConfig>& config) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (destroyed_) vor::throwError(PROFILE_DESTROYED, "", VOR_LOCATION);
    if (config) sessionMetadata_[config->getMetadata()] = config;
}

void ApplicationProfile::removeSessionMetadataConfig(const ACE_CString& tag) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (destroyed_) vor::throwError(PROFILE_DESTROYED, "", VOR_LOCATION);
    sessionMetadata_.erase(tag);
}

uint32_t ApplicationProfile::getServiceDefinitions(TextList& definitions) const {
    definitions.insert(definitions.end(), serviceDefinitions_.begin(), serviceDefinitions_.end());
    return static_cast<uint32_t>(serviceDefinitions_.size());
}

uint32_t ApplicationProfile::getPackageVersions(std::vector<PackageVersion>& versions) const {
    versions.insert(versions.end(), packageVersions_.begin(), packageVersions_.end());
    return static_cast<uint32_t>(packageVersions_.size());
}

void ApplicationProfile::getPagingConfiguration(const ACE_CString& storeName,
                                                PagingConfiguration& configuration) const {
    auto found = pagingConfigurations_.find(storeName);
    if (found == pagingConfigurations_.end())
        vor::throwError(NO_SUCH_STORE, "", VOR_LOCATION, vor::ArgList{storeName});
    configuration = found->second;
}
