#ifndef PLATFORM_GUARD_TESTS_FAKEPLUGINSCRIPT_H
#define PLATFORM_GUARD_TESTS_FAKEPLUGINSCRIPT_H

#include <string>
#include <vector>

// The script of the fake security plug-in (sec_fake_scripted.so, loaded
// through the real libguard) and the record of its slot calls. The plug-in
// and the test program share this one library, so what a test scripts here
// is what the plug-in answers. Every function may be called from any thread.
namespace fake_plugin {

struct Script {
    int initializeAnswer = 0;          // of sec_plugin_initialize
    std::vector<int> emptySlots;       // slot numbers left empty
    // Answers per slot number (absent: the slot's default below).
    // Defaults: client_start 12, client_step 9, server_start 9, others 0.
    std::vector<std::pair<int, int>> answers;
    std::string reply;                 // server_start's reply (empty: none)
    std::string remoteUser;            // remote_username (empty: answers 1)
    std::string localUser;             // local_username (empty: answers 5)
    std::string token;                 // client_start's token (empty: none)
    int32_t failReason = 0;
    std::string credential;            // get_cred's text
    bool askItems = false;             // client_start asks items 1, 3, 2, 4 and records their answers
};

// Replaces the script and forgets the calls and the load count.
void reset(const Script& script = Script());
Script current();
void setAnswer(int slot, int answer);

// The calls recorded since reset: the slot's name, and for client_step,
// set_cred and the items asked, ":" and the bytes given.
std::vector<std::string> calls();
size_t count(const std::string& name);
// How many times sec_plugin_initialize ran.
int loads();

// Used by the plug-in.
void record(const std::string& call);
int answer(int slot, int fallback);
void countLoad();

}  // namespace fake_plugin

#endif
