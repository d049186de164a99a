/*
 * Asks the orchestration layer for the hosts of one resource group, resolves their names to
 * addresses and hands these to the peer check. Each stage passes a set to the next, so a host
 * listed in two records, or two names with one address, counts once. Nothing is kept between
 * calls: takeStackHosts asks the layer anew each time.
 */
#include "resource/StackHosts.h"

#include "resource/HostGroupAnswer.h"
#include "base/HostNames.h"
#include "platform/peercred/PeerCredentials.h"
#include "solo/librud/rud.h"
#include "base/VorLogger.h"

#include <arpa/inet.h>
#include <log4cxx/logger.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace resmngr {

namespace {

const char* const INTERNAL_GROUP = "InternalResourceGroup";

VOR_LOGGER(stackHostsLogger, "resource.StackHosts")

std::string addressText(uint32_t address) {
    in_addr network{htonl(address)};
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &network, text, sizeof text);
    return text;
}

}  // namespace

// The group's host names come blank-separated in each record.
std::set<std::string> stackHostNames() {
    std::set<std::string> names;
    rud_handle* handle = rud_open(nullptr);
    if (!handle) return names;
    char* groups[] = {const_cast<char*>(INTERNAL_GROUP), nullptr};
    {
        // The answer was made from the handle, so the inner block ends its life before rud_close.
        const HostGroupAnswer records(handle, groups);
        for (int i = 0; i < records.count(); ++i) {
            std::istringstream list(records[i].hosts ? records[i].hosts : "");
            for (std::string name; list >> name;) names.insert(name);
        }
    }
    rud_close(handle);
    return names;
}

std::set<uint32_t> stackHostAddresses() {
    std::set<uint32_t> addresses;
    for (const std::string& name : stackHostNames())
        for (uint32_t address : hostnames::resolveAll(name.c_str())) addresses.insert(address);
    return addresses;
}

void takeStackHosts() {
    const std::set<uint32_t> addresses = stackHostAddresses();
    peercred::setStackHosts(addresses);
    std::string text;
    for (uint32_t address : addresses) text += (text.empty() ? "" : " ") + addressText(address);
    LOG4CXX_DEBUG(stackHostsLogger(), "The internal listeners take from other hosts: " << (text.empty() ? "none" : text));
}

}  // namespace resmngr
