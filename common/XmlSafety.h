#ifndef COMMON_XMLSAFETY_H
#define COMMON_XMLSAFETY_H

#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class XercesDOMParser;
XERCES_CPP_NAMESPACE_END

namespace vor {

// Makes a parser refuse what a document could make it read from elsewhere:
// an external DTD is not loaded (a validating parse that needs it fails) and
// a reference to an external entity ends the parse with a fatal error,
// without the entity being opened. Schemas named by the caller still load.
void refuseExternalEntities(xercesc::XercesDOMParser& parser);

}  // namespace vor

#endif
