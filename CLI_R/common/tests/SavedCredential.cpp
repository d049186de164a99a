#include "CLI_R/common/tests/SavedCredential.h"

#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"
#include "ank/kernel/modules/security/plugins/ankdefault/UsersXml.h"
#include "platform/guard/guard.h"

#include <cstring>

namespace cli_test {

namespace {
const char PLUGIN[] = "sec_ank_default.so";
const char LIFETIME[] = "480";

int giveText(int32_t, void* context, void** value, int32_t* length) {
    const std::string& text = *static_cast<const std::string*>(context);
    *value = sec_malloc(text.size() + 1);
    if (!*value) return 1;
    std::memcpy(*value, text.data(), text.size());
    *length = static_cast<int32_t>(text.size());
    return 0;
}

// One log-on through a client and a server context; the client context is
// left open (stepped with the reply) for `then`, the reply returned.
template <typename Then>
std::string logOn(const std::string& user, const std::string& password, Then then) {
    testing_util::TempDir users;
    std::string error;
    std::string reply;
    if (!ankdefault::storeUser(users.path(), user, password, error)) return reply;
    sec_finalize();
    if (sec_initialize(PLUGIN, users.path().c_str()) != SEC_OK) return reply;
    const std::string lifetime = LIFETIME;
    const sec_callback_entry items[] = {{SEC_CREDENTIAL_USER, giveText, const_cast<std::string*>(&user)},
                                        {SEC_CREDENTIAL_PASSWORD, giveText, const_cast<std::string*>(&password)},
                                        {SEC_CREDENTIAL_LIFETIME, giveText, const_cast<std::string*>(&lifetime)},
                                        {0, nullptr, nullptr}};
    uint32_t client = 0;
    uint32_t server = 0;
    char* token = nullptr;
    int32_t tokenLength = 0;
    char* answer = nullptr;
    int32_t answerLength = 0;
    if (sec_client_initialize(&client, items) == SEC_OK &&
        sec_client_start(client, &token, &tokenLength) == SEC_CONTINUE &&
        sec_server_initialize(&server, 0) == SEC_OK &&
        sec_server_start(server, token, tokenLength, &answer, &answerLength) == SEC_DONE) {
        reply.assign(answer, static_cast<size_t>(answerLength));
        char* next = nullptr;
        int32_t nextLength = 0;
        if (sec_client_step(client, reply.data(), static_cast<int32_t>(reply.size()), &next, &nextLength) == SEC_DONE)
            then(client);
    }
    if (server) sec_server_finalize(&server);
    if (client) sec_client_finalize(&client);
    sec_finalize();
    return reply;
}
}  // namespace

std::string credentialReply(const std::string& user, const std::string& password) {
    return logOn(user, password, [](uint32_t) {});
}

bool saveCredential(const std::string& user, const std::string& password, const std::string& cachePath) {
    bool saved = false;
    testing_util::ScopedEnv cache("ANKCC_FILE", cachePath.c_str());
    logOn(user, password, [&](uint32_t client) { saved = sec_save_cred(client) == SEC_OK; });
    return saved;
}

}  // namespace cli_test
