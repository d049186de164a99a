#ifndef ORK_PERSISTENCE_TESTS_PERSISTENCEDOUBLES_H
#define ORK_PERSISTENCE_TESTS_PERSISTENCEDOUBLES_H

#include "servers/ork/persistence/tests/ChainHelpers.h"
#include "profile/IJERequestAcceptor.h"
#include "profile/IJournalable.h"
#include "profile/IPagable.h"
#include "profile/ISwimLookupService.h"
#include "profile/PagingAttributes.h"
#include "base/VorException.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace persist_test {

// Every callback of the doubles, from any thread, in the order they ran.
class CallLog {
public:
    void add(const std::string& call) {
        std::lock_guard<std::mutex> guard(lock_);
        calls_.push_back(call);
    }
    std::vector<std::string> all() const {
        std::lock_guard<std::mutex> guard(lock_);
        return calls_;
    }
    size_t size() const {
        std::lock_guard<std::mutex> guard(lock_);
        return calls_.size();
    }
    void clear() {
        std::lock_guard<std::mutex> guard(lock_);
        calls_.clear();
    }

private:
    mutable std::mutex lock_;
    std::vector<std::string> calls_;
};

// Fails the callback the way the real objects do: the error as the thread's last error.
inline int32_t fail(int32_t code) {
    vor::setLastError(new VorErrorInfo(code, "PersistenceDoubles:1", "", "", vor::ArgList{"1", "2"}));
    return code;
}

// A journaled object. onJournal logs "write <name>", runs the hook and, when
// it has bytes, writes them as its record (new or in place) into its store;
// onRemoveJournal logs "remove <name>" and removes the record. failure makes
// both fail with that code.
class RecordingJournalable : public IJournalable {
public:
    RecordingJournalable(CallLog& log, const std::string& name, const std::string& bytes = "",
                         const char* store = "JournalingSessions")
        : log_(log), name_(name), bytes_(bytes), store_(store) {}

    int32_t onJournal(ISwimLookupService* lookup, IJERequestAcceptor*) override {
        log_.add("write " + name_);
        const int32_t result = store(lookup, true);
        ++finished;
        return result;
    }
    int32_t onRemoveJournal(ISwimLookupService* lookup, IJERequestAcceptor*) override {
        log_.add("remove " + name_);
        const int32_t result = store(lookup, false);
        ++finished;
        return result;
    }

    uint64_t handle = ISwapImageManager::NO_ENTRY;
    std::function<void()> during;
    int32_t failure = 0;
    std::atomic<int> finished{0};  // callbacks that have returned

private:
    int32_t store(ISwimLookupService* lookup, bool write) {
        if (during) during();
        if (failure < 0) return fail(failure);
        if (write ? bytes_.empty() : handle == ISwapImageManager::NO_ENTRY) return 0;
        Ref<ISwapImageManager> swim;
        int32_t result = lookup->getSwim(store_, swim);
        if (result < 0) return result;
        if (!write) return swim->remove(handle);
        store_test::Chain chain = store_test::chainOf({bytes_});
        return swim->write(chain.get(), static_cast<uint32_t>(bytes_.size()), PagingAttributes(true), handle);
    }

    CallLog& log_;
    std::string name_;
    std::string bytes_;
    const char* store_;
};

// A paged object: logs "R <name>", "W <name>" or "D <name>" for a page read,
// write or removal and runs the hook; failure makes each fail with that code.
class RecordingPagable : public IPagable {
public:
    RecordingPagable(CallLog& log, const std::string& name) : log_(log), name_(name) {}

    int32_t onPage(ISwimLookupService*) override { return record("W "); }
    int32_t onRetrievePage(ISwimLookupService*) override { return record("R "); }
    int32_t onRemovePage(ISwimLookupService*) override { return record("D "); }

    std::function<void()> during;
    int32_t failure = 0;

private:
    int32_t record(const char* kind) {
        log_.add(kind + name_);
        if (during) during();
        return failure < 0 ? fail(failure) : 0;
    }

    CallLog& log_;
    std::string name_;
};

}  // namespace persist_test

#endif
