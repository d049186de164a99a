#ifndef SERVERS_ORK_ORKCONTEXT_H
#define SERVERS_ORK_ORKCONTEXT_H

#include "ISSN.h"
#include "IVorContext.h"
#include "OrkFrontEndTypes.h"

#include <cstdint>
#include <mutex>

// One session update held by its sequence number: the update's common data
// and the number. This form keeps the data in memory; storing it comes with
// the context's own paging and journal hooks.
class Context : public IVorContext {
public:
    // Takes the update's common data over (its pointer is left null; none is
    // a context without common data) and remembers the session's id, not the
    // session. The paging mode and the trailing flag have no effect here.
    Context(SessionUpdate* update, const Ref<ISSN>& session, uint32_t sequenceNumber, int32_t pagingMode,
            int32_t flag);
    ~Context() override;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    uint32_t getUpdateSeqNum() override { return sequenceNumber_; }
    void getCommonData(ACE_Message_Block*& commonData) override;
    uint32_t getSessionId() const { return sessionId_; }

private:
    std::mutex lock_;
    ACE_Message_Block* commonData_;
    uint32_t sequenceNumber_;
    uint32_t sessionId_;
};

#endif
