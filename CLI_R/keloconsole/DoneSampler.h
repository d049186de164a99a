#ifndef PLATFORM_CONSOLE_DONESAMPLER_H
#define PLATFORM_CONSOLE_DONESAMPLER_H

#include "CLI_R/keloconsole/ConsoleSessions.h"
#include "CLI_R/keloconsole/DirectorClient.h"
#include "CLI_R/keloconsole/DoneRate.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace console {

// Looks at every application's done count at a steady pace, so that the
// charts reach back further than the pages were open. The console has no
// credential of its own: it looks only while someone is logged on, with
// that user's identity, and a user's pages show only the applications the
// director lists for them.
class DoneSampler {
public:
    static constexpr std::chrono::seconds PACE{5};
    // The director's applications as one user sees them; false when it refuses.
    using Applications = std::function<bool(const Identity& identity, std::vector<ApplicationRow>& rows)>;

    DoneSampler(DirectorClient& director, ConsoleSessions& sessions, DoneRate& doneRate);
    DoneSampler(Applications applications, ConsoleSessions& sessions, DoneRate& doneRate,
                std::chrono::milliseconds pace = PACE);
    ~DoneSampler();

    void start();
    // Ends the looks and waits for the one under way.
    void stop();
    // One look, when someone is logged on.
    void sampleOnce();

private:
    void run();

    Applications applications_;
    ConsoleSessions& sessions_;
    DoneRate& doneRate_;
    const std::chrono::milliseconds pace_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace console

#endif
