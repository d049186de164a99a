/*
 * Runs a worker thread that takes a look, then sleeps for the pace or until stop() wakes it. Each
 * look borrows the identity of a live session, asks for the applications with it and records their
 * done counts under one common time. The lock guards the stop flag and is not held during a look.
 */
#include "CLI_R/keloconsole/DoneSampler.h"

#include <string>
#include <utility>
#include <vector>

namespace console {

constexpr std::chrono::seconds DoneSampler::PACE;

DoneSampler::DoneSampler(DirectorClient& director, ConsoleSessions& sessions, DoneRate& doneRate)
    : DoneSampler(
          [&director](const Identity& identity, std::vector<ApplicationRow>& rows) {
              // The refusal's text is dropped: a refused look records nothing and the next one
              // tries again.
              std::string error;
              return director.applications(identity, rows, error);
          },
          sessions, doneRate) {}

DoneSampler::DoneSampler(Applications applications, ConsoleSessions& sessions, DoneRate& doneRate,
                         std::chrono::milliseconds pace)
    : applications_(std::move(applications)), sessions_(sessions), doneRate_(doneRate), pace_(pace) {}

DoneSampler::~DoneSampler() { stop(); }

void DoneSampler::start() {
    std::lock_guard<std::mutex> guard(lock_);
    if (thread_.joinable()) return;
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
}

void DoneSampler::stop() {
    {
        // Set under the lock, so that the worker cannot miss the wake-up between testing the flag
        // and going to sleep.
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Joined after the lock is released, since the worker must take it again to see the flag and
    // end.
    if (thread_.joinable()) thread_.join();
}

void DoneSampler::sampleOnce() {
    ConsoleSessions::Session session;
    if (!sessions_.anyLive(session)) return;
    std::vector<ApplicationRow> rows;
    if (!applications_(session.identity, rows)) return;
    const DoneRate::Clock::time_point now = DoneRate::Clock::now();
    for (const ApplicationRow& row : rows) doneRate_.record(row.name, row.doneTasks, now);
}

void DoneSampler::run() {
    std::unique_lock<std::mutex> guard(lock_);
    while (!stopping_) {
        guard.unlock();
        sampleOnce();
        guard.lock();
        // The flag is tested before sleeping, so a stop that came during the look ends the loop
        // without waiting out the pace.
        wake_.wait_for(guard, pace_, [this] { return stopping_; });
    }
}

}  // namespace console
