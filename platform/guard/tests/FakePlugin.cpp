// sec_fake_scripted: a security plug-in that answers from the test's script
// (FakePluginScript.h) and records every slot call.
#include "platform/guard/tests/FakePluginScript.h"
#include "platform/guard/sec_plugin.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

SecPluginHostTable host;

enum Slot {
    FINALIZE = 1, CLIENT_INITIALIZE, CLIENT_START, CLIENT_STEP, CLIENT_FINALIZE, SERVER_INITIALIZE, SERVER_START,
    SERVER_STEP, SERVER_FINALIZE, LOCAL_USERNAME, REMOTE_USERNAME, ENCRYPT, DECRYPT, SIGN, VERIFY, GET_CRED,
    SET_CRED, SAVE_CRED, READ_CRED, REMOVE_CRED, FREE_CRED, FAILREASON
};

// What the plug-in hands out lives in the handle's context.
struct Context {
    std::string token;
    std::string reply;
    std::string remoteUser;
    std::string localUser;
};

Context* contextOf(sec_h handle) {
    void* context = nullptr;
    host.getContext(handle, &context);
    return static_cast<Context*>(context);
}

int called(const char* name, int slot, int fallback) {
    fake_plugin::record(name);
    return fake_plugin::answer(slot, fallback);
}

int pluginFinalize() { return called("finalize", FINALIZE, 0); }

int clientInitialize(sec_h handle) {
    const int result = called("client_initialize", CLIENT_INITIALIZE, 0);
    if (result == 0) host.setContext(handle, new Context);
    return result;
}

int clientStart(sec_h handle, char** token, int32_t* length) {
    const fake_plugin::Script script = fake_plugin::current();
    if (script.askItems) {
        void* items = nullptr;
        host.getItems(handle, &items);
        for (uint32_t id : {1u, 3u, 2u, 4u}) {
            void* value = nullptr;
            int32_t size = -1;
            if (host.getItem(items, id, &value, &size) == 0) {
                fake_plugin::record("item" + std::to_string(id) + ":" +
                                    std::string(static_cast<const char*>(value), static_cast<size_t>(size)));
                host.free(value);
            } else {
                fake_plugin::record("item" + std::to_string(id) + "!");
            }
        }
    }
    const int result = called("client_start", CLIENT_START, SEC_CONTINUE);
    Context* context = contextOf(handle);
    if (!script.token.empty() && context) {
        context->token = script.token;
        *token = &context->token[0];
        *length = static_cast<int32_t>(context->token.size());
    }
    return result;
}

int clientStep(sec_h, const void* reply, int32_t length, char**, int32_t*) {
    fake_plugin::record("client_step:" + std::string(static_cast<const char*>(reply), reply ? length : 0));
    return fake_plugin::answer(CLIENT_STEP, SEC_DONE);
}

int finalizeContext(sec_h handle, const char* name, int slot) {
    const int result = called(name, slot, 0);
    if (result == 0) {
        delete contextOf(handle);
        host.setContext(handle, nullptr);
    }
    return result;
}

int clientFinalize(sec_h handle) { return finalizeContext(handle, "client_finalize", CLIENT_FINALIZE); }
int serverFinalize(sec_h handle) { return finalizeContext(handle, "server_finalize", SERVER_FINALIZE); }

int serverInitialize(sec_h handle) {
    const int result = called("server_initialize", SERVER_INITIALIZE, 0);
    if (result == 0) host.setContext(handle, new Context);
    return result;
}

int serverStart(sec_h handle, const void*, int32_t, char** reply, int32_t* replyLength) {
    const int result = called("server_start", SERVER_START, SEC_DONE);
    Context* context = contextOf(handle);
    context->reply = fake_plugin::current().reply;
    *reply = &context->reply[0];
    *replyLength = static_cast<int32_t>(context->reply.size());
    return result;
}

int serverStep(sec_h, const void*, int32_t, char**, int32_t*) { return called("server_step", SERVER_STEP, 11); }

int username(sec_h handle, char** name, bool remote) {
    const int result = called(remote ? "remote_username" : "local_username", remote ? REMOTE_USERNAME : LOCAL_USERNAME, 0);
    Context* context = contextOf(handle);
    const fake_plugin::Script script = fake_plugin::current();
    std::string& kept = remote ? context->remoteUser : context->localUser;
    kept = remote ? script.remoteUser : script.localUser;
    if (result != 0 || kept.empty()) return result != 0 ? result : (remote ? 1 : 5);
    *name = &kept[0];
    return 0;
}

int localUsername(sec_h handle, char** name) { return username(handle, name, false); }
int remoteUsername(sec_h handle, char** name) { return username(handle, name, true); }

int bufferSlot(const char* name, int slot, void** out, int32_t* outLength) {
    const int result = called(name, slot, 0);
    if (result == 0) {
        *out = host.malloc(4);
        std::memcpy(*out, "out", 4);
        *outLength = 3;
    }
    return result;
}

int encrypt(sec_h, const void*, int32_t, void** out, int32_t* length) { return bufferSlot("encrypt", ENCRYPT, out, length); }
int decrypt(sec_h, const void*, int32_t, void** out, int32_t* length) { return bufferSlot("decrypt", DECRYPT, out, length); }
int sign(sec_h, const void*, int32_t, void** out, int32_t* length) { return bufferSlot("sign", SIGN, out, length); }
int verify(sec_h, const void*, int32_t, const void*, int32_t) { return called("verify", VERIFY, 0); }

int getCred(sec_h, void** data, int32_t* length) {
    const int result = called("get_cred", GET_CRED, 0);
    if (result == 0) {
        const std::string text = fake_plugin::current().credential;
        *data = host.strdup(text.c_str());
        *length = static_cast<int32_t>(text.size()) + 7;  // a length the caller must not use
    }
    return result;
}

int setCred(sec_h, const void* data, int32_t length) {
    fake_plugin::record("set_cred:" + std::string(static_cast<const char*>(data), data ? length : 0));
    return fake_plugin::answer(SET_CRED, 0);
}

int saveCred(sec_h) { return called("save_cred", SAVE_CRED, 0); }
int readCred(sec_h) { return called("read_cred", READ_CRED, 0); }
int removeCred(sec_h) { return called("remove_cred", REMOVE_CRED, 0); }
int freeCred(sec_h) { return called("free_cred", FREE_CRED, 0); }

int failReason(sec_h, int32_t* reason) {
    const int result = called("failreason", FAILREASON, 0);
    *reason = fake_plugin::current().failReason;
    return result;
}

template <class Function>
void fill(Function& slot, Function function, int number, const std::vector<int>& empty) {
    slot = std::find(empty.begin(), empty.end(), number) == empty.end() ? function : nullptr;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int sec_plugin_initialize(const SecPluginHostTable* table,
                                                                            const char* param, SecPluginOps* ops) {
    fake_plugin::countLoad();
    fake_plugin::record(std::string("initialize:") + (param ? param : "(null)"));
    if (!ops || !table) return SEC_BAD_ARGUMENT;
    host = *table;
    const fake_plugin::Script script = fake_plugin::current();
    const std::vector<int>& empty = script.emptySlots;
    ops->name = host.strdup("sec_fake_scripted");
    fill(ops->finalize, pluginFinalize, FINALIZE, empty);
    fill(ops->client_initialize, clientInitialize, CLIENT_INITIALIZE, empty);
    fill(ops->client_start, clientStart, CLIENT_START, empty);
    fill(ops->client_step, clientStep, CLIENT_STEP, empty);
    fill(ops->client_finalize, clientFinalize, CLIENT_FINALIZE, empty);
    fill(ops->server_initialize, serverInitialize, SERVER_INITIALIZE, empty);
    fill(ops->server_start, serverStart, SERVER_START, empty);
    fill(ops->server_step, serverStep, SERVER_STEP, empty);
    fill(ops->server_finalize, serverFinalize, SERVER_FINALIZE, empty);
    fill(ops->local_username, localUsername, LOCAL_USERNAME, empty);
    fill(ops->remote_username, remoteUsername, REMOTE_USERNAME, empty);
    fill(ops->encrypt, encrypt, ENCRYPT, empty);
    fill(ops->decrypt, decrypt, DECRYPT, empty);
    fill(ops->sign, sign, SIGN, empty);
    fill(ops->verify, verify, VERIFY, empty);
    fill(ops->get_cred, getCred, GET_CRED, empty);
    fill(ops->set_cred, setCred, SET_CRED, empty);
    fill(ops->save_cred, saveCred, SAVE_CRED, empty);
    fill(ops->read_cred, readCred, READ_CRED, empty);
    fill(ops->remove_cred, removeCred, REMOVE_CRED, empty);
    fill(ops->free_cred, freeCred, FREE_CRED, empty);
    fill(ops->failreason, failReason, FAILREASON, empty);
    return script.initializeAnswer;
}
