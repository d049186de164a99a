// The administration requests: argument checks, the master look-up and one
// request with its body to the master.

#include "moxadmin.h"

#include "comm_moxbodies.h"
#include "mox_client.h"
#include "qrt_env.h"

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

// The client addresses port from now on; the named host tells its master.
bool lookUpMaster(const char* host, const char* port, masterInfo* master) {
    // The configuration is read first so that its reading cannot undo the port.
    if (initenv_(nullptr, nullptr) < 0 || !putParam_("ANK_MOX_PORT", port, nullptr)) return false;
    *master = {};
    return callMox_(kOpMasterLookUp, nullptr, nullptr, master, xdr_masterInfo_, host, 0, nullptr) == 0;
}

int sendToMaster(const char* host, const char* port, int opCode, void* body, xdrMsgProc_t coder) {
    masterInfo master;
    if (!lookUpMaster(host, port, &master)) return -1;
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
    return sendToMaster(host, port, kOpText, &body, xdr_moxText_);
}
