#include "ank/install/hux/server_port.h"

#include "ank/base/support/rud_log.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdlib>

int getPortFromTomcat(const char* path) {
    // No network, no entity substitution, no DTD loading. The parser is
    // cleaned up once at exit, not here: the event plug-ins may share
    // libxml2 in this process.
    xmlDocPtr doc = xmlReadFile(path, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) {
        rud_logMessage(3, "%s: error parsing file %s", "getPortFromTomcat", path);
        return -1;
    }
    xmlNodePtr root = xmlDocGetRootElement(doc);
    if (!root) {
        rud_logMessage(3, "%s: file %s is empty", "getPortFromTomcat", path);
        xmlFreeDoc(doc);
        return -1;
    }
    int port = -1;
    xmlNodePtr node = root->children;
    while (node) {
        bool element = node->type == XML_ELEMENT_NODE;
        if (element && xmlStrcmp(node->name, BAD_CAST "Connector") == 0) {
            xmlChar* text = xmlGetProp(node, BAD_CAST "port");
            if (!text) {
                rud_logMessage(3, "%s: can not get port from file %s", "getPortFromTomcat", path);
            } else {
                port = std::atoi(reinterpret_cast<const char*>(text));
                rud_logMessage(7, "%s: got port: %d from file %s", "getPortFromTomcat", port, path);
                xmlFree(text);
            }
            break;
        }
        // A Service is entered and never left.
        node = element && xmlStrcmp(node->name, BAD_CAST "Service") == 0 ? node->children : node->next;
    }
    xmlFreeDoc(doc);
    return port;
}
