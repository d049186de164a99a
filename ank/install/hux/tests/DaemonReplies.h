#ifndef ANK_INSTALL_HUX_TESTS_DAEMONREPLIES_H
#define ANK_INSTALL_HUX_TESTS_DAEMONREPLIES_H

// The fake kernel daemon's answers to hux, encoded with the orchestration
// client's own codecs, and hux's registration requests decoded.

#include "testing/rudkd_fake/RudkdFake.h"

#include <string>

// Hexadecimal bodies for the fake's script.
std::string unameReplyHex(const char* cluster);
std::string registerReplyHex(const char* name);
// "0 reply" with the cluster name and "4 reply" granting the registration.
// The daemon grants the name it is given back.
std::string acceptingScript(const char* cluster = "cl1", const char* granted = "GUIURL_7");

struct Registration {
    bool decoded = false;
    std::string name;
    std::string description;
    int flags = -1;
    int timeToLive = -1;
};
Registration decodeRegistration(const testing_util::RudkdMessage& message);

#endif
