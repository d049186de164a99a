/*
 * Checks an application's name and profile text before use, and works out the schema location for
 * validating profiles. checkAppProfile drives the profile checks: it loads the text into a model,
 * checks that model's consumer, resource groups and resource requirement, and has validateVersion
 * parse the text again as a DOM for the rules of its format version. Failures leave as raised
 * errors, with those kept as the thread's last error raised anew. The one exception is the search
 * for a default schema, which answers false when there is none.
 */
#include "servers/lum/registry/ProfileChecks.h"

#include "profile/ApplicationProfile.h"
#include "common/logging/ErrorLog.h"
#include "servers/lum/support/LumErrors.h"
#include "resource/OrkRUDResManager.h"
#include "base/VorException.h"
#include "common/xml/VorXmlUtil.h"
#include "common/xml/XmlSafety.h"
#include "common/xml/XmlText.h"
#include "base/VorLogger.h"

#include <ace/Message_Block.h>
#include <log4cxx/logger.h>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>

#include <cctype>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

VOR_LOGGER(configManagerValidationLogger, "lum.configManager.LumConfigManager")

const char* const PRODUCT_VERSION = "4.0";
// The name becomes part of file names in the profile store, where a slash would change the
// directory. The same text serves as the search set and as the list shown in the error.
const char* const FORBIDDEN_CHARACTERS = "\\/:*?\"<>|'";

bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
const char* const SCHEMA_FILE_NAME = "ApplicationProfile.xsd";
// Beside it, the same declarations for profiles written without a namespace.
const char* const NO_NAMESPACE_SCHEMA_FILE_NAME = "ApplicationProfileElements.xsd";

// Replaces the blank character alone; tabs and other white space pass through unchanged.
ACE_CString replaceBlanks(const ACE_CString& text) {
    ACE_CString out;
    for (size_t i = 0; i < text.length(); ++i) {
        if (text[i] == ' ')
            out += "%20";
        else
            out += text[i];
    }
    return out;
}

// The no-namespace schema beside a profile schema of our name, as a second
// line of the schema location; empty when there is none.
ACE_CString noNamespaceSchemaBeside(const ACE_CString& schema) {
    const std::string location(schema.c_str());
    const std::string name = std::string("/") + SCHEMA_FILE_NAME;
    // The slash is part of the comparison, so "/opt/MyApplicationProfile.xsd" does not match, nor
    // does the bare file name without a directory.
    if (location.size() < name.size() || location.compare(location.size() - name.size(), name.size(), name) != 0)
        return "";
    const std::string beside = location.substr(0, location.size() - name.size() + 1) + NO_NAMESPACE_SCHEMA_FILE_NAME;
    // The location carries blanks as "%20", but stat needs the real path: "/my%20dir/" is looked
    // up as "/my dir/". The text returned keeps the escaped form.
    std::string onDisk = beside;
    for (size_t at = onDisk.find("%20"); at != std::string::npos; at = onDisk.find("%20", at + 1))
        onDisk.replace(at, 3, " ");
    struct stat status;
    if (::stat(onDisk.c_str(), &status) != 0) return "";
    return ACE_CString("\n") + beside.c_str();
}

// Raises the thread's last error after logging it at WARN.
[[noreturn]] void raiseLoggedLastError() {
    vor::logLastError(configManagerValidationLogger(), log4cxx::Level::getWarn());
    vor::rethrowError(vor::takeLastError());
}

// Runs a check, keeping what it raises as the thread's last error; a
// failure is raised again, so the caller gets the same error.
template <class Body>
void reraising(Body&& body, bool logDebug) {
    // The guard catches the raise, so the error can be logged before it goes on. Calls nest: an
    // error from checkVersionNumEnv passes through three of these layers, and only the one in
    // checkFormatVersion logs it.
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        body();
        return 0;
    });
    if (result >= 0) return;
    if (logDebug) vor::logLastError(configManagerValidationLogger(), log4cxx::Level::getDebug());
    vor::rethrowError(vor::takeLastError());
}

// Element children only.
vor::NodeList childElements(xercesc::DOMNode* parent) {
    // Text and comment nodes are left out, so line breaks and indentation between elements are not
    // taken for children.
    vor::NodeList children;
    for (xercesc::DOMNode* child = parent->getFirstChild(); child; child = child->getNextSibling())
        if (child->getNodeType() == xercesc::DOMNode::ELEMENT_NODE) children.push_back(child);
    return children;
}

}  // namespace

const char* const ProfileChecks::PROFILE_NAMESPACE = "urn:kelo:application-profile";

ACE_CString ProfileChecks::schemaLocationOf(const ACE_CString& schema) {
    return ACE_CString(PROFILE_NAMESPACE) + " " + schema + noNamespaceSchemaBeside(schema);
}

bool ProfileChecks::getDefaultAppProfileSchema(ACE_CString& schemaPath) {
    const char* scope = "ConfigManager::getDefaultAppProfileSchema()";
    // A path the caller already has wins and is not checked for existence. On false the path is
    // still empty.
    if (schemaPath.length() > 0) return true;
    const char* home = std::getenv("KELO_HOME");
    if (!home || !*home) {
        LOG4CXX_DEBUG(configManagerValidationLogger(), scope << ": "
                                                             << "KELO_HOME is not set. ");
        return false;
    }
    const ACE_CString tail = ACE_CString("/") + PRODUCT_VERSION + "/schema/" + SCHEMA_FILE_NAME;
    const ACE_CString path = ACE_CString(home) + tail;
    struct stat status;
    // The file is looked up under its unescaped path; only the result is escaped. With KELO_HOME
    // "/opt/my app" the caller gets "/opt/my%20app/4.0/schema/ApplicationProfile.xsd".
    if (::stat(path.c_str(), &status) != 0) {
        LOG4CXX_DEBUG(configManagerValidationLogger(), scope
                                                           << ": "
                                                           << "Cannot find the default schema file: " << path.c_str());
        return false;
    }
    // The location is one half of a "namespace location" pair, which a
    // blank would split.
    schemaPath = replaceBlanks(home) + tail;
    return true;
}

void ProfileChecks::checkAppProfile(const ACE_CString& profile) {
    // One byte more than the text, so that the model receives the terminating null as well.
    ACE_Message_Block block(profile.length() + 1);
    block.copy(profile.c_str(), profile.length() + 1);
    Ref<ApplicationProfile> model(new ApplicationProfile());
    if (model->init(&block) < 0) raiseLoggedLastError();
    // Unlike the calls around it, this one has no result to test.
    model->checkSessionTypes();
    RUDResManager* orchestration = RUDResManager::instance();
    if (orchestration->checkConsumer(model->getConsumerId(), model->getResourceGroupName()) < 0) raiseLoggedLastError();
    // The first failure ends the checks, so their order decides which error is reported: a profile
    // with a bad consumer and a broken format rule reports the consumer.
    validateVersion(profile);
    if (orchestration->checkConsumer(model->getConsumerId(), model->getOrkResourceGroupName()) < 0)
        raiseLoggedLastError();
    if (orchestration->checkResReq(model->getResReq()) < 0) raiseLoggedLastError();
}

void ProfileChecks::validateVersion(const ACE_CString& profile) {
    // Declared outside the check because the parser owns the document it returns; the document
    // must not be used once the parser is gone.
    vor::SafeDomParser parser;
    reraising(
        [&] {
            std::unique_ptr<xercesc::InputSource> source = vor::memorySource(profile);
            xercesc::DOMDocument* document = VorXmlUtil::parse(parser, *source);
            if (document) checkFormatVersion(document);
        },
        false);
}

void ProfileChecks::checkFormatVersion(xercesc::DOMDocument* document) {
    reraising(
        [&] {
            // A profile without a version is held to the 3.1 rules. Versions other than 3.1 and
            // 3.2 match neither branch below and pass without a format check.
            ACE_CString version = "3.1";
            bool versioned = false;
            if (xercesc::DOMNode* profileElement = VorXmlUtil::findElement(document, "Profile"))
                versioned = VorXmlUtil::findAttribute(profileElement, "version", version);
            // Set again so that the default does not depend on what a failed lookup leaves in the
            // variable.
            if (!versioned) version = "3.1";
            // Raises in either case; the error code tells a version stated by the profile from one
            // assumed here.
            auto broken = [&](const ACE_CString& path) {
                vor::throwError(versioned ? lum::FORMAT_RULE_BROKEN : lum::FORMAT_RULE_BROKEN_UNVERSIONED, "",
                                VOR_LOCATION, {version, path});
            };
            // Looks at the element children of each Control and raises at the first name the
            // predicate refuses, such as "Control/Timeout" in a 3.2 profile.
            auto checkControls = [&](bool (*allowed)(const ACE_CString&)) {
                vor::NodeList controls;
                VorXmlUtil::findAllElements(document, "Control", controls);
                for (xercesc::DOMNode* control : controls)
                    for (xercesc::DOMNode* child : childElements(control)) {
                        const ACE_CString name = VorXmlUtil::getNodeName(child);
                        if (!allowed(name)) broken("Control/" + name);
                    }
            };
            if (version == "3.1") {
                checkControls([](const ACE_CString& name) { return name == "Timeout" || name == "ControlCode"; });
                if (xercesc::DOMNode* tep = VorXmlUtil::findElement(document, "TEP")) {
                    ACE_CString value;
                    // The attribute's presence alone breaks the rule: the value is read but not
                    // looked at, so "false" is refused too.
                    for (const char* attribute : {"blockHostOnTimeout", "blockHostOnVersionMismatch"})
                        if (VorXmlUtil::findAttribute(tep, attribute, value)) broken(ACE_CString("TEP/@") + attribute);
                }
            } else if (version == "3.2") {
                // Runs before the control check, so a 3.2 profile that breaks both rules reports
                // the variable.
                checkVersionNumEnv(document);
                checkControls([](const ACE_CString& name) { return name == "Method"; });
            }
        },
        true);
}

// Refuses a profile that sets the variable VERSION_NUM for an ORK or a TEP. The error carries the
// path of the env element, which tells apart several osTypes blocks.
void ProfileChecks::checkVersionNumEnv(xercesc::DOMDocument* document) {
    reraising(
        [&] {
            vor::NodeList osTypes;
            VorXmlUtil::findAllElements(document, "osTypes", osTypes);
            for (xercesc::DOMNode* element : osTypes) {
                xercesc::DOMNode* parent = element->getParentNode();
                // An element without a parent gets an empty name, matches neither ORK nor TEP and
                // is passed over, like osTypes in other places.
                const ACE_CString parentName = parent ? VorXmlUtil::getNodeName(parent) : ACE_CString();
                if (parentName != "ORK" && parentName != "TEP") continue;
                vor::NodeList envs;
                for (xercesc::DOMNode* child : childElements(element)) VorXmlUtil::findAllElements(child, "env", envs);
                for (xercesc::DOMNode* env : envs) {
                    ACE_CString name;
                    if (VorXmlUtil::findAttribute(env, "name", name) && name == "VERSION_NUM")
                        vor::throwError(lum::VERSION_NUM_SET, "", VOR_LOCATION, {VorXmlUtil::getNodePath(env)});
                }
            }
        },
        false);
}

void ProfileChecks::checkAppNameReserved(const ACE_CString& name) {
    const char* scope = "ConfigManager::checkAppNameReserved()";
    ACE_CString lower = name;
    for (size_t i = 0; i < lower.length(); ++i) lower[i] = static_cast<char>(std::tolower(lower[i]));
    // The comparison covers the whole name in lower case: "All" and "ALL" are refused, "all2" is
    // not.
    if (lower == "all") {
        LOG4CXX_WARN(configManagerValidationLogger(), scope << ": "
                                                            << "An application can not be named with the name "
                                                            << name.c_str());
        vor::throwError(lum::APP_NAME_RESERVED, "", VOR_LOCATION, {name});
    }
    // Gathers the offending characters before raising, each once and in the order of the forbidden
    // list: "b?a/a/" yields "/?".
    ACE_CString found;
    for (const char* c = FORBIDDEN_CHARACTERS; *c; ++c)
        if (name.find(*c) != ACE_CString::npos) found += *c;
    if (found.length() > 0) {
        LOG4CXX_ERROR(configManagerValidationLogger(),
                      scope << ": "
                            << "An application name cannot contain any of the following characters:");
        vor::throwError(lum::APP_NAME_FORBIDDEN, "", VOR_LOCATION, {name, found, FORBIDDEN_CHARACTERS});
    }
    // The length test keeps an empty name from being indexed; such a name passes this function.
    // Blanks inside are allowed, so "my app" passes and "my app " does not.
    if (name.length() > 0 && (isWhiteSpace(name[0]) || isWhiteSpace(name[name.length() - 1]))) {
        LOG4CXX_WARN(configManagerValidationLogger(), scope << ": "
                                                            << "Application name contains leading or trailing spaces.");
        vor::throwError(lum::APP_NAME_SPACES, "", VOR_LOCATION, {name});
    }
}
