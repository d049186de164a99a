// Journals session records of 100, 200 and 300 bytes into the journal stores
// of the given folder, removes the second, prints "journaled" and then waits
// on its standard input, so that the test can kill it with the stores open.
#include "servers/ork/persistence/JournalingManager.h"

#include "servers/ork/persistence/tests/ChainHelpers.h"
#include "servers/ork/persistence/tests/PersistenceDoubles.h"
#include "testing/StoreProfile.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: journal_writer <folder>\n");
        return 2;
    }
    Ref<IJERequestAcceptor> manager = createJournalingManager(
        {"JournalingSessions", "JournalingTasks", "JournalingSessionTagConfig"},
        store_test::profileWithStoresIn(argv[1]));
    persist_test::CallLog calls;
    std::vector<Ref<persist_test::RecordingJournalable>> sessions;
    for (int k = 0; k < 3; ++k) {
        sessions.push_back(new persist_test::RecordingJournalable(calls, "s" + std::to_string(k),
                                                                  store_test::patterned(100 * (k + 1), k)));
        manager->queueRequest(sessions.back().get(), true);
    }
    manager->startup();
    // The removal only once the record exists.
    while (sessions[2]->finished < 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    manager->requestDelete(sessions[1].get(), true);
    while (sessions[1]->finished < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::printf("journaled\n");
    std::fflush(stdout);
    char byte;
    while (::read(0, &byte, 1) > 0) {
    }
    return 0;
}
