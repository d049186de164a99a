// The administration requests: argument checks, the master look-up and one
// request with its body to the master.

#include "ank/base/mox/moxadmin.h"

#include "ank/base/mox/comm_moxbodies.h"
#include "common/net/crv_net.h"
#include "ank/base/mox/mox_client.h"
#include "ank/base/ns/nameservice.h"
#include "ank/base/conf/qrt_env.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

enum : int {
    kOpPairs = 20,
    kOpList = 21,
    kOpNamedPairs = 22,
    kOpName = 23,
    kOpHostList = 24,
    kOpText = 25,
    kOpMasterLookUp = 26,
};

bool given(const char* text) { return text && *text; }

// Copies of count texts, all present; freed by the holder on every path.
class TextCopies {
public:
    bool take(char** texts, int count) {
        if (!texts) return false;
        for (int i = 0; i < count; ++i) {
            if (!texts[i]) return false;
            char* copy = strdup(texts[i]);
            if (!copy) return false;
            copies_.push_back(copy);
        }
        return true;
    }
    char** data() { return copies_.data(); }
    ~TextCopies() {
        for (char* copy : copies_) std::free(copy);
    }

private:
    std::vector<char*> copies_;
};

// The client addresses port from now on (set up again first when asked);
// the named host tells its master.
bool lookUpMaster(const char* host, const char* port, masterInfo* master, bool setUp = false) {
    // The configuration is read first so that its reading cannot undo the port.
    if (initenv_(nullptr, nullptr) < 0 || !putParam_("ANK_MOX_PORT", port, nullptr)) return false;
    if (setUp && initMoxClient_() < 0) return false;
    *master = {};
    return callMox_(kOpMasterLookUp, nullptr, nullptr, master, xdr_masterInfo_, host, 0, nullptr) == 0;
}

int sendToMaster(const char* host, const char* port, int opCode, void* body, xdrMsgProc_t coder, bool setUp = false) {
    masterInfo master;
    if (!lookUpMaster(host, port, &master, setUp)) return -1;
    return callMox_(opCode, body, coder, nullptr, nullptr, master.hostName, 0, nullptr) == 0 ? 0 : -1;
}

}  // namespace

extern "C" int moxRequestPairs_(const char* host, const char* port, int count, char** names, char** values) {
    if (!given(host) || !given(port) || count <= 0) return -1;
    TextCopies nameCopies, valueCopies;
    if (!nameCopies.take(names, count) || !valueCopies.take(values, count)) return -1;
    moxPairs body{count, nameCopies.data(), valueCopies.data()};
    return sendToMaster(host, port, kOpPairs, &body, xdr_moxPairs_);
}

extern "C" int moxRequestList_(const char* host, const char* port, int count, char** names) {
    if (!given(host) || !given(port) || count <= 0) return -1;
    TextCopies nameCopies;
    if (!nameCopies.take(names, count)) return -1;
    moxNames body{count, nameCopies.data()};
    return sendToMaster(host, port, kOpList, &body, xdr_moxNames_);
}

extern "C" int moxRequestNamedPairs_(const char* host, const char* port, const char* name, int count, char** names,
                                     char** values) {
    if (!given(host) || !given(port) || !name || count <= 0) return -1;
    std::unique_ptr<char, decltype(&std::free)> nameCopy(strdup(name), &std::free);
    TextCopies nameCopies, valueCopies;
    if (!nameCopy || !nameCopies.take(names, count) || !valueCopies.take(values, count)) return -1;
    moxNamedPairs body{nameCopy.get(), count, nameCopies.data(), valueCopies.data()};
    return sendToMaster(host, port, kOpNamedPairs, &body, xdr_moxNamedPairs_);
}

extern "C" int moxRequestName_(const char* host, const char* port, const char* name) {
    if (!given(host) || !given(port) || !name) return -1;
    std::unique_ptr<char, decltype(&std::free)> nameCopy(strdup(name), &std::free);
    if (!nameCopy) return -1;
    char* body = nameCopy.get();
    return sendToMaster(host, port, kOpName, &body, xdr_moxName_);
}

extern "C" int moxRequestText_(const char* host, const char* port, const char* text, int maximum) {
    if (!given(host) || !given(port) || !text || maximum <= 0) return -1;
    moxText body{const_cast<char*>(text), maximum};
    return sendToMaster(host, port, kOpText, &body, xdr_moxText_, true);
}

namespace {

const int kConnectMs = 5000;

bool isWindowsType(const char* type) {
    for (const char* windows : {"NTX86", "NTX64", "NTIA64"})
        if (type && std::strcmp(type, windows) == 0) return true;
    return false;
}

// The master named by the look-up becomes the client's master; its kept
// channels are closed only when the master changed.
bool moveTo(const char* masterName) {
    addrinfo* list = ns_getAddrinfoByName_(masterName);
    const addrinfo* entry = list;
    while (entry && (!entry->ai_addr || entry->ai_addr->sa_family != moxClient_.family)) entry = entry->ai_next;
    bool moved = false;
    if (entry) {
        const moxSlot& master = moxClient_.slots[MOX_MASTER];
        if (!master.resolved ||
            crv_sockaddrCompareMapped(entry->ai_addr, reinterpret_cast<const sockaddr*>(&master.address)) != 0)
            moxCloseMasterChans_();
        moved = moxSetMaster_(entry->ai_addr) == 0;
    }
    ns_freeAddrList_(list);
    return moved;
}

bool moxadminConnectMaster() {
    if (moxClient_.tcpChan >= 0) return true;
    const int chan = chanClientSockExt_(moxClient_.family, SOCK_STREAM, 0, 0);
    if (chan >= 0 &&
        chanConnectExt_(chan, reinterpret_cast<const sockaddr*>(&moxClient_.tcpAddress), kConnectMs) == 0) {
        moxClient_.tcpChan = chan;
        return true;
    }
    if (chan >= 0) chanClose_(chan);
    moxClient_.tcpResolved = 0;
    return false;
}

// The names of the Windows hosts, in reply order, separated by one blank;
// every name needs room for a blank and the terminator.
int windowsNames(const moxHostList& hosts, char* out, int size) {
    out[0] = '\0';
    size_t used = 0;
    for (int32_t i = 0; i < hosts.nHosts; ++i) {
        const moxHostEntry& host = hosts.hosts[i];
        const int32_t type = host.typeIndex;
        if (type < 0 || type >= hosts.nTypes || !isWindowsType(hosts.typeNames[type]) || !host.hostName) continue;
        const size_t length = std::strlen(host.hostName);
        if (used + length + 2 > static_cast<size_t>(size)) return -1;
        if (used) out[used++] = ' ';
        std::memcpy(out + used, host.hostName, length + 1);
        used += length;
    }
    return 0;
}

}  // namespace

extern "C" int getWindowsHostList_(const char* host, const char* port, char* out, int size) {
    if (!given(host) || !given(port) || !out || size <= 0) return -1;
    masterInfo master;
    if (!lookUpMaster(host, port, &master) || !moveTo(master.hostName) || !moxadminConnectMaster()) return -1;
    moxHostList hosts{};
    if (callMox_(kOpHostList, nullptr, nullptr, &hosts, xdr_shortHInfoReply_, nullptr, MOX_TCP | MOX_KEEP_TCP,
                 nullptr) < 0)
        return -1;
    const int rc = windowsNames(hosts, out, size);
    XDR release;
    xdrmem_create(&release, nullptr, 0, XDR_FREE);
    xdr_shortHInfoReply_(&release, &hosts, nullptr);
    return rc;
}
