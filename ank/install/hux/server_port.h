#ifndef ANK_INSTALL_HUX_SERVER_PORT_H
#define ANK_INSTALL_HUX_SERVER_PORT_H

// The console server's HTTP port from its server.xml: the "port" of the
// first "Connector", looked for among the root's children and, once a
// "Service" is met, only inside it. -1 when the file cannot be parsed, is
// empty, has no such Connector, or the Connector has no port.
int getPortFromTomcat(const char* path);

#endif
