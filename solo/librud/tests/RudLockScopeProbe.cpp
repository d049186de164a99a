// A client whose grant callback gives a slot back and asks for one again,
// from the library's delivery thread, while its main thread keeps asking for
// replacements: as many as the argument says, enough to fill the reply
// queue. Exits 0 once both sides have gone on; hangs when either blocks for good.
#include "solo/librud/rud.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::atomic<int> callbacksDone(0);
char allocId[64];
char host[] = "h1";


rud_handle* handle = nullptr;

int onGrant(rud_allocreply* reply) {
    if (std::strcmp(reply->allocId, allocId) != 0) return 0;
    rud_host_slots slot = {host, 1};
    rud_release_request giveBack = {allocId, 1, &slot, 1};
    rud_release(handle, &giveBack);
    rud_realloc_request again = {allocId, 0, 1, 0};
    rud_realloc(handle, &again);
    ++callbacksDone;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const int replacements = std::atoi(argv[1]);
    rud_callbacks callbacks = {&onGrant, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    handle = rud_open(nullptr);
    rud_registration registration = {const_cast<char*>("ORK_lock"), nullptr, &callbacks, 4, 0};
    if (rud_register2(handle, &registration, nullptr, nullptr, nullptr) != 0) return 3;
    rud_alloc_request request = {};
    request.consumer = const_cast<char*>("app");
    request.maximum = 1;
    char* id = nullptr;
    if (rud_alloc(handle, &request, &id) != 0 || !id) return 4;
    std::strncpy(allocId, id, sizeof allocId - 1);
    rud_free_string(&id);

    for (int i = 0; i < replacements; ++i) {
        rud_host_slots slot = {host, 1};
        rud_release_request replace = {allocId, 1, &slot, 0};
        if (rud_release(handle, &replace) != 0) return 5;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (callbacksDone < 5) {
        if (std::chrono::steady_clock::now() > deadline) return 6;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}
