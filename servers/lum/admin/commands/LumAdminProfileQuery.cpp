#include "servers/lum/admin/commands/LumAdminProfileQuery.h"

#include "interfaces/adminsoap/AdminSoap.h"
#include "servers/lum/contracts/IConfig.h"
#include "servers/lum/admin/commands/LumAdminCommand.h"
#include "servers/lum/admin/AnswerSoapVersion.h"
#include "servers/lum/admin/LumAdminDispatch.h"
#include "servers/lum/support/LumErrors.h"
#include "resource/ResLog.h"
#include "base/VorException.h"
#include "servers/lum/registry/VorXmlQuery.h"
#include "common/xml/VorXmlUtil.h"
#include "common/xml/XmlSafety.h"
#include "common/xml/XmlText.h"

#include <log4cxx/logger.h>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace lumadmin {

namespace {

// The validation failure of a profile whose named schema is not a local file.
const int32_t XML_FAILED = static_cast<int32_t>(0xcd00ea61);

ACE_CString textOf(const struct xsd__base64Binary* bytes) {
    if (!bytes || !bytes->__ptr || bytes->__size <= 0) return "";
    // A profile sent with its terminating zero (as the registration tool
    // sends it) ends at that zero.
    size_t length = static_cast<size_t>(bytes->__size);
    while (length > 0 && bytes->__ptr[length - 1] == '\0') --length;
    return ACE_CString(reinterpret_cast<const char*>(bytes->__ptr), length);
}

// Safety mend: a schema the request names is read only from a local file;
// the director does not fetch one from the network for a caller.
void checkLocalLocations(const ACE_CString& pairs) {
    std::istringstream words(pairs.c_str());
    std::string word;
    for (int index = 0; words >> word; ++index) {
        if (index % 2 == 0) continue;
        const bool remote = word.find("://") != std::string::npos && word.compare(0, 7, "file://") != 0;
        if (remote)
            vor::throwError(XML_FAILED, "", VOR_LOCATION,
                            {ACE_CString("The profile names a schema that is not a local file: ") + word.c_str()});
    }
}

// The document (already parsed once for the query) is validated against the
// schema it names too.
void validateQueriedProfile(IConfig* config, const ACE_CString& profile, const xercesc::DOMDocument* document) {
    if (config && config->validateAppProfile(profile) < 0) vor::rethrowError(vor::takeLastError());
    const ACE_CString named = namedSchemaLocation(document);
    if (named.length() == 0) return;
    checkLocalLocations(named);
    if (VorXmlUtil::validateText(profile, named) < 0) vor::rethrowError(vor::takeLastError());
}

struct xsd__base64Binary* bytesOf(struct soap* soap, const ACE_CString& text) {
    struct xsd__base64Binary* bytes = static_cast<struct xsd__base64Binary*>(soap_malloc(soap, sizeof *bytes));
    bytes->__size = static_cast<int>(text.length());
    bytes->__ptr = static_cast<unsigned char*>(soap_malloc(soap, text.length() + 1));
    std::memcpy(bytes->__ptr, text.c_str(), text.length() + 1);
    return bytes;
}

// The frame both operations share: the step gives the answer's value or
// raises; the answer or the fault goes out in the request's context.
template <class Response, class Send>
int serveProfileOperation(struct soap* soap, const char* scope, const std::function<ACE_CString()>& step,
                          Send send) {
    log4cxx::LoggerPtr root = log4cxx::Logger::getRootLogger();
    LOG4CXX_DEBUG(root, scope << " Entered...");
    lum::answerInVersionOf(soap, soap->version);
    ACE_CString value;
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        value = step();
        return 0;
    });
    if (result < 0) {
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        if (!error) return SOAP_FAULT;
        const uint32_t messageId = vor::messageId(error->getCode());
        sendFault(soap, messageId, resmngr::catalogueText(static_cast<int32_t>(messageId), error->getArguments()),
                  true);
        LOG4CXX_DEBUG(root, scope << " Finished with SOAP_FAULT");
        return SOAP_FAULT;
    }
    Response response{};
    response.queryResult = bytesOf(soap, value);
    const int rc = send(soap, &response);
    if (rc != 0) LOG4CXX_ERROR(root, " Failed to send response, rc = " << rc);
    LOG4CXX_DEBUG(root, scope << " Finished with SOAP_OK");
    return SOAP_OK;
}

}  // namespace

ACE_CString namedSchemaLocation(const xercesc::DOMDocument* document) {
    const xercesc::DOMElement* root = document ? document->getDocumentElement() : nullptr;
    if (!root) return "";
    xercesc::DOMNamedNodeMap* attributes = root->getAttributes();
    for (XMLSize_t i = 0; attributes && i < attributes->getLength(); ++i) {
        const std::string name = VorXmlUtil::transcode(attributes->item(i)->getNodeName()).c_str();
        const size_t colon = name.find(':');
        if (colon == std::string::npos || name.substr(colon + 1) != "schemaLocation") continue;
        return VorXmlUtil::transcode(attributes->item(i)->getNodeValue());
    }
    return "";
}

int queryProfile(struct soap* soap, IConfig* config, const struct xsd__base64Binary* profile, const char* path) {
    const ACE_CString text = textOf(profile);
    return serveProfileOperation<kelo__lumQueryAppResponse>(
        soap, "kelo__lumQueryApp()",
        [&]() -> ACE_CString {
            // One parse serves the schema the profile names and the query;
            // a profile that does not parse fails the validation first.
            vor::SafeDomParser parser;
            xercesc::DOMDocument* document = VorXmlUtil::parse(parser, *vor::memorySource(text));
            validateQueriedProfile(config, text, document);
            ACE_CString value;
            VorXmlQuery query;
            if (!query.getParsedValue(document, path ? path : "", value))
                vor::throwError(lum::PROFILE_QUERY_FAILED, "", VOR_LOCATION);
            return value;
        },
        soap_send_kelo__lumQueryAppResponse);
}

int updateProfile(struct soap* soap, const struct xsd__base64Binary* profile, const char* path,
                  const char* newValue) {
    const ACE_CString text = textOf(profile);
    return serveProfileOperation<kelo__lumUpdateAppResponse>(
        soap, "kelo__lumUpdateApp()",
        [&]() -> ACE_CString {
            ACE_CString document;
            VorXmlQuery query;
            if (!query.setValue(text.c_str(), path ? path : "", newValue ? newValue : "", document))
                vor::throwError(lum::PROFILE_UPDATE_FAILED, "", VOR_LOCATION);
            return document;
        },
        soap_send_kelo__lumUpdateAppResponse);
}

}  // namespace lumadmin
