#include "profile/ProfileReading.h"

#include "profile/ProfileErrors.h"
#include "base/VorException.h"
#include "common/xml/VorXmlUtil.h"

namespace vor {

void requireElement(const xercesc::DOMNode* node, const ACE_CString& location) {
    if (!node) throwError(profile_error::NODE_MISSING, "", location);
    if (!isElement(node)) throwError(profile_error::NOT_AN_ELEMENT, "", location);
}

bool isElement(const xercesc::DOMNode* node) {
    return node && node->getNodeType() == xercesc::DOMNode::ELEMENT_NODE;
}

bool isElementNamed(const xercesc::DOMNode* node, const char* name) {
    return isElement(node) && VorXmlUtil::getNodeName(node) == name;
}

ACE_CString firstChildText(const xercesc::DOMNode* element) {
    return element && element->getFirstChild() ? VorXmlUtil::getNodeValue(element->getFirstChild()) : ACE_CString();
}

void raiseLastError(int32_t code, const ACE_CString& location) {
    IVorErrorInfo* error = takeLastError();
    if (!error) error = new VorErrorInfo(code, location, ACE_CString(), ACE_CString(), ArgList());
    rethrowError(error);
}

}  // namespace vor
