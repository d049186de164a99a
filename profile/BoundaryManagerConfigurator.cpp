#include "profile/BoundaryManagerConfigurator.h"

#include "common/logging/ErrorLog.h"
#include "profile/ProfileErrors.h"
#include "profile/ProfileReading.h"
#include "base/VorException.h"
#include "common/xml/VorXmlUtil.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <memory>

namespace boundaryManager {

namespace {

const int32_t NO_BOUNDARY_MANAGER = profile_error::NO_BOUNDARY_MANAGER;

VOR_LOGGER(boundaryManagerConfiguratorLogger, "servers.common.utils.BoundaryManagerConfigurator")

// " ... Entered" and " ... Exiting" after the operation's name, at DEBUG.
class OperationTrace {
public:
    explicit OperationTrace(const char* name) : name_(name) { LOG4CXX_DEBUG(boundaryManagerConfiguratorLogger(), name_ << " ... Entered"); }
    ~OperationTrace() { LOG4CXX_DEBUG(boundaryManagerConfiguratorLogger(), name_ << " ... Exiting"); }

private:
    const char* name_;
};

BoundaryElementDefinition builtInElement(const char* name, bool withAddressMax) {
    BoundaryElementDefinition definition;
    definition.elementName = name;
    definition.values["minValue"] = "100";
    definition.values["maxValue"] = "0";
    if (withAddressMax) definition.additionalValues["VirtualAddressMax"] = "2048";
    definition.additionalValues["dampenningFactor"] = "0";
    return definition;
}

BoundaryDefinition builtInBoundary(const char* name) {
    BoundaryDefinition definition;
    definition.elementName = name;
    definition.events["BEV_PROACTIVE"] = "50";
    definition.events["BEV_SEVERE"] = "40";
    definition.events["BEV_CRITICAL"] = "25";
    definition.events["BEV_HALT"] = "15";
    return definition;
}

void setWhenGiven(TextMap& values, const char* key, const ACE_CString& value) {
    if (value.length() > 0) values[key] = value;
}

void checkResult(int32_t result) {
    if (result < 0) vor::raiseLastError(result, VOR_LOCATION);
}

}  // namespace

BoundaryManagerConfigurator::BoundaryManagerConfigurator() {
    elementDefinitions_["AvailableMemory"] = builtInElement("AvailableMemory", false);
    elementDefinitions_["AvailableVirtualAddressSpace"] = builtInElement("AvailableVirtualAddressSpace", true);
    boundaryDefinitions_["AvailableMemory"] = builtInBoundary("AvailableMemory");
    boundaryDefinitions_["AvailableVirtualAddressSpace"] = builtInBoundary("AvailableVirtualAddressSpace");
    globalValues_["dataCollectionInterval"] = "2";
    globalValues_["memoryReserveInKilobytes"] = "10000";
    globalValues_["disableDataCollection"] = "false";
}

void BoundaryManagerConfigurator::setDisableDataCollection(const ACE_CString& value) {
    OperationTrace trace("BoundaryManagerConfigurator::setDisableDataCollection");
    globalValues_["disableDataCollection"] = value;
}

void BoundaryManagerConfigurator::parse(const xercesc::DOMNode* element) {
    OperationTrace trace("BoundaryManagerConfigurator::parse");
    vor::requireElement(element, VOR_LOCATION);
    vor::forEachChildElement(element, [this](const xercesc::DOMNode* child) {
        if (vor::isElementNamed(child, "elementDefinitions"))
            parseElementDefinitions(child);
        else if (vor::isElementNamed(child, "boundaries"))
            parseBoundaries(child);
        else if (vor::isElementNamed(child, "globalConfig"))
            parseGlobalConfig(child);
    });
}

void BoundaryManagerConfigurator::parseElementDefinitions(const xercesc::DOMNode* element) {
    OperationTrace trace("BoundaryManagerConfigurator::parseElementDefinitions");
    vor::requireElement(element, VOR_LOCATION);
    vor::forEachChildElement(element, [this](const xercesc::DOMNode* child) {
        if (!vor::isElementNamed(child, "boundaryElement")) return;
        BoundaryElementDefinition definition;
        definition.elementName = VorXmlUtil::getAttributeValue(child, "name");
        setWhenGiven(definition.values, "description", VorXmlUtil::getAttributeValue(child, "description"));
        setWhenGiven(definition.values, "minValue", VorXmlUtil::getAttributeValue(child, "minValue"));
        setWhenGiven(definition.values, "maxValue", VorXmlUtil::getAttributeValue(child, "maxValue"));
        vor::forEachChildElement(child, [&definition](const xercesc::DOMNode* additional) {
            if (!vor::isElementNamed(additional, "additionalConfig")) return;
            ACE_CString name = VorXmlUtil::getAttributeValue(additional, "name");
            ACE_CString value = VorXmlUtil::getAttributeValue(additional, "value");
            if (name.length() > 0 && value.length() > 0) definition.additionalValues[name] = value;
        });
        elementDefinitions_[definition.elementName] = definition;
    });
}

void BoundaryManagerConfigurator::parseBoundaries(const xercesc::DOMNode* element) {
    OperationTrace trace("BoundaryManagerConfigurator::parseBoundaries");
    vor::requireElement(element, VOR_LOCATION);
    vor::forEachChildElement(element, [this](const xercesc::DOMNode* child) {
        if (!vor::isElementNamed(child, "boundary")) return;
        BoundaryDefinition definition;
        definition.elementName = VorXmlUtil::getAttributeValue(child, "elementName");
        vor::forEachChildElement(child, [&definition](const xercesc::DOMNode* event) {
            if (!vor::isElementNamed(event, "event")) return;
            ACE_CString name = VorXmlUtil::getAttributeValue(event, "name");
            ACE_CString value = VorXmlUtil::getAttributeValue(event, "value");
            if (name.length() > 0 && value.length() > 0) definition.events[name] = value;
        });
        boundaryDefinitions_[definition.elementName] = definition;
    });
}

void BoundaryManagerConfigurator::parseGlobalConfig(const xercesc::DOMNode* element) {
    OperationTrace trace("BoundaryManagerConfigurator::parseGlobalConfig");
    vor::requireElement(element, VOR_LOCATION);
    globalValues_[VorXmlUtil::getAttributeValue(element, "name")] = VorXmlUtil::getAttributeValue(element, "value");
}

int32_t BoundaryManagerConfigurator::configure(IBoundaryManagerConfig* config) {
    OperationTrace trace("BoundaryManagerConfigurator::configure");
    if (!config) {
        LOG4CXX_ERROR(boundaryManagerConfiguratorLogger(), "BoundaryManagerConfigurator::configure invalid pointer encountered "
                                "[BoundaryManagerConfigurator::configure.bmConfig]");
        vor::setLastError(new VorErrorInfo(NO_BOUNDARY_MANAGER, VOR_LOCATION, "", "", vor::ArgList()));
        return NO_BOUNDARY_MANAGER;
    }
    // A successful feed leaves the caller's last error as it was.
    std::unique_ptr<IVorErrorInfo> earlier(vor::takeLastError());
    int32_t result = VOR_GUARDED([&]() -> int32_t {
        feed(*config);
        return 0;
    });
    if (result >= 0)
        vor::setLastError(earlier.release());
    else
        vor::logLastError(boundaryManagerConfiguratorLogger(), log4cxx::Level::getWarn());
    return result;
}

int32_t BoundaryManagerConfigurator::configure() {
    OperationTrace trace("BoundaryManagerConfigurator::configure");
    return 0;
}

void BoundaryManagerConfigurator::feed(IBoundaryManagerConfig& config) const {
    for (const auto& value : globalValues_) checkResult(config.addConfigValue(value.first, value.second));
    for (const auto& definition : elementDefinitions_) checkResult(config.addElementDefinition(definition.second));
    for (const auto& definition : boundaryDefinitions_) checkResult(config.addBoundaryDefinition(definition.second));
}

}  // namespace boundaryManager
