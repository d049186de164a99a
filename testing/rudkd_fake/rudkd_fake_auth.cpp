#include "testing/rudkd_fake/rudkd_fake_auth.h"

#include "platform/guard/guard.h"

#include <arpa/inet.h>

#include <cstring>
#include <mutex>

namespace {

std::mutex g_loadMutex;
bool g_loaded = false;

uint32_t readWord(const std::string& data, size_t at) {
    uint32_t network = 0;
    if (at + 4 <= data.size()) std::memcpy(&network, data.data() + at, 4);
    return ntohl(network);
}

void putWord(std::string& out, uint32_t value) {
    const uint32_t network = htonl(value);
    out.append(reinterpret_cast<const char*>(&network), 4);
}

}  // namespace

FakeAuth::FakeAuth(const std::string& pluginPath, const std::string& pluginConf)
    : pluginPath_(pluginPath), pluginConf_(pluginConf) {}

FakeAuth::~FakeAuth() {}

int FakeAuth::answer(const std::string& requestBody, std::string* replyBody) {
    replyBody->clear();
    {
        std::lock_guard<std::mutex> lock(g_loadMutex);
        if (!g_loaded) {
            if (pluginPath_.empty() ||
                sec_initialize(pluginPath_.c_str(), pluginConf_.empty() ? nullptr : pluginConf_.c_str()) != SEC_OK)
                return 49;
            g_loaded = true;
        }
    }
    // The byte block: its length, then the bytes as counted bytes.
    const uint32_t length = readWord(requestBody, 4);
    if (requestBody.size() < 8 + static_cast<size_t>(length)) return 13;
    const std::string token = requestBody.substr(8, length);
    uint32_t server = 0;
    if (sec_server_initialize(&server, 0) != SEC_OK) return 49;
    char* reply = nullptr;
    int32_t replyLength = 0;
    sec_server_start(server, token.data(), static_cast<int32_t>(token.size()), &reply, &replyLength);
    const std::string bytes = reply && replyLength > 0 ? std::string(reply, static_cast<size_t>(replyLength)) : "";
    sec_server_finalize(&server);
    putWord(*replyBody, static_cast<uint32_t>(bytes.size()));
    putWord(*replyBody, static_cast<uint32_t>(bytes.size()));
    *replyBody += bytes;
    replyBody->append((4 - bytes.size() % 4) % 4, '\0');
    return 0;
}
