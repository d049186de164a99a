#ifndef SERVERS_ORK_TESTS_RECORDINGPAGER_H
#define SERVERS_ORK_TESTS_RECORDINGPAGER_H

// A paging manager that carries nothing out: it records each request, in
// order, as "write at back", "read at front", ..., and answers whether data
// fits. A test that makes requests from other threads waits for them with
// waitForRequests and reads them with texts(); the members may be read
// directly once no other thread makes requests.

#include "profile/IPERequestAcceptor.h"
#include "profile/tests/RecordingJournal.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class RecordingPager : public IPERequestAcceptor {
public:
    int32_t requestRead(const Ref<IPagable>&, int64_t& id, bool atBack) override {
        return record("read", Ref<IPagable>(), id, atBack);
    }
    int32_t requestWrite(const Ref<IPagable>& item, int64_t& id, bool atBack) override {
        return record("write", item, id, atBack);
    }
    int32_t requestDelete(const Ref<IPagable>& item, int64_t& id, bool atBack) override {
        return record("delete", item, id, atBack);
    }
    int32_t cancelRequest(int64_t) override { return 0; }
    int32_t preValidatePagingRequest(const ACE_CString& store, uint32_t size, bool& fitsStore) override {
        std::lock_guard<std::mutex> guard(lock_);
        validated.emplace_back(store.c_str(), size);
        fitsStore = fits;
        return 0;
    }
    void init() override {}
    void recover(const ACE_CString&, const std::vector<uint64_t>&) override {}
    int32_t startup() override { return 0; }
    void cleanup(bool) override {}
    void dump() override {}

    // Waits up to two seconds until n requests have come; false when they do not.
    bool waitForRequests(size_t n) {
        std::unique_lock<std::mutex> guard(lock_);
        return arrived_.wait_for(guard, std::chrono::seconds(2), [&] { return requests.size() >= n; });
    }
    std::vector<std::string> texts() {
        std::lock_guard<std::mutex> guard(lock_);
        return requests;
    }

    std::vector<std::string> requests;
    // The objects of the writes and deletes.
    std::vector<Ref<IPagable>> items;
    std::vector<std::pair<std::string, uint32_t>> validated;
    bool fits = true;
    // A negative code refuses every request with it (the error "queue closed").
    int32_t result = 0;
    // Turns every request away as a full queue does: 0 with the request id -1.
    bool full = false;

private:
    int32_t record(const char* kind, const Ref<IPagable>& item, int64_t& id, bool atBack) {
        std::lock_guard<std::mutex> guard(lock_);
        if (result < 0) {
            recording::failWith(result, "queue closed");
            id = -1;
            return result;
        }
        if (full) {
            id = -1;
            return 0;
        }
        requests.push_back(std::string(kind) + (atBack ? " at back" : " at front"));
        if (item) items.push_back(item);
        id = 0;
        arrived_.notify_all();
        return 0;
    }

    std::mutex lock_;
    std::condition_variable arrived_;
};

#endif
