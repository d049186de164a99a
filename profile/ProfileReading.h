#ifndef PROFILE_PROFILEREADING_H
#define PROFILE_PROFILEREADING_H

#include <ace/SString.h>
#include <xercesc/dom/DOMNode.hpp>

// Helpers shared by the readers of the profile's elements.
namespace vor {

// The check every reader starts with: no node raises 0x89007d1d, a node that
// is not an element 0x89007d07, both located where the reader was called.
void requireElement(const xercesc::DOMNode* node, const ACE_CString& location);

bool isElement(const xercesc::DOMNode* node);
bool isElementNamed(const xercesc::DOMNode* node, const char* name);

// Calls visit with each direct child that is an element, in document order.
template <class Visit>
void forEachChildElement(const xercesc::DOMNode* parent, Visit visit) {
    for (const xercesc::DOMNode* child = parent->getFirstChild(); child; child = child->getNextSibling())
        if (isElement(child)) visit(child);
}

// The value of the element's first child node (its text); empty when it has none.
ACE_CString firstChildText(const xercesc::DOMNode* element);

// Throws the thread's last error again, or a new error of the code located
// there when a failed call left none behind.
[[noreturn]] void raiseLastError(int32_t code, const ACE_CString& location);

}  // namespace vor

#endif
