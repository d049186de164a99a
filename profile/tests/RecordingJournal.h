#ifndef PROFILE_TESTS_RECORDINGJOURNAL_H
#define PROFILE_TESTS_RECORDINGJOURNAL_H

#include "profile/IJERequestAcceptor.h"
#include "profile/ISwimLookupService.h"
#include "profile/PagingAttributes.h"
#include "base/VorException.h"

#include <ace/Message_Block.h>

#include <string>
#include <vector>

namespace recording {

inline void failWith(int32_t code, const char* argument) {
    vor::setLastError(new VorErrorInfo(code, "RecordingJournal:1", "", "", vor::ArgList{argument}));
}

// A journal store that keeps what it is asked to write or remove. A new
// entry gets the next cookie from 100; a rewrite keeps its cookie.
class RecordingStore : public ISwapImageManager {
public:
    struct Write {
        std::string bytes;
        uint32_t length;
        uint32_t attributeWord;
        uint64_t cookieIn;
        uint64_t cookieOut;
    };

    int32_t write(ACE_Message_Block* message, uint32_t length, const PagingAttributes& attributes,
                  uint64_t& cookie) override {
        PagingAttributes copy(attributes);
        Write write{std::string(message->rd_ptr(), message->length()), length, copy.encode(), cookie, cookie};
        if (writeResult < 0) {
            failWith(writeResult, "disk full");
        } else if (cookie == NO_ENTRY) {
            cookie = nextCookie++;
        }
        write.cookieOut = cookie;
        writes.push_back(write);
        return writeResult;
    }
    int32_t remove(uint64_t cookie) override {
        removed.push_back(cookie);
        if (removeResult < 0) failWith(removeResult, "block not allocated");
        return removeResult;
    }
    uint32_t getBlockSize() const override { return blockSize; }
    // Not used by the journaled records.
    int32_t read(uint64_t, ACE_Message_Block**, const ACE_CString&) override { return 0; }
    int32_t recover(const std::vector<uint64_t>&) override { return 0; }
    int32_t recover(RecoveryMap&, uint32_t) override { return 0; }
    int32_t recover() override { return 0; }
    int32_t reset() override { return 0; }
    void cleanup(bool) override {}

    std::vector<Write> writes;
    std::vector<uint64_t> removed;
    int32_t writeResult = 0;
    int32_t removeResult = 0;
    uint32_t blockSize = 256;
    uint64_t nextCookie = 100;
};

class RecordingLookup : public ISwimLookupService {
public:
    int32_t getSwim(const ACE_CString& storeName, Ref<ISwapImageManager>& found) override {
        asked.push_back(storeName.c_str());
        found = store.get();
        return 0;
    }
    Ref<RecordingStore> store{new RecordingStore()};
    std::vector<std::string> asked;
};

// The journaling manager's queues: what was queued, where, and whether to fail.
class RecordingQueues : public IJERequestAcceptor {
public:
    struct Request {
        Ref<IJournalable> object;
        bool atBack;
    };
    int32_t queueRequest(const Ref<IJournalable>& object, bool atBack) override {
        writes.push_back({object, atBack});
        return fail();
    }
    int32_t requestDelete(const Ref<IJournalable>& object, bool atBack) override {
        deletes.push_back({object, atBack});
        return fail();
    }
    // Not used by the journaled records.
    void init() override {}
    void recover(const Ref<IARMRecoveryView>&, std::vector<uint64_t>&, std::vector<uint64_t>&,
                 std::vector<uint64_t>&) override {}
    void startup() override {}
    void cleanup(bool) override {}
    void dump() override {}

    std::vector<Request> writes;
    std::vector<Request> deletes;
    int32_t result = 0;

private:
    int32_t fail() {
        if (result < 0) failWith(result, "queue closed");
        return result;
    }
};

}  // namespace recording

#endif
