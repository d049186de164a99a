#ifndef SERVERS_ORK_ORKCONTEXT_H
#define SERVERS_ORK_ORKCONTEXT_H

#include "servers/ork/contracts/ISSN.h"
#include "servers/ork/contracts/IVorContext.h"

#include <ace/Message_Block.h>
#include <ace/SString.h>

#include <cstdint>
#include <mutex>

// One session update held by its sequence number: the update's common data
// and the number. Created by the session for each update and handed to the
// instance-manager connections, which read both when they send it.
class Context : public IVorContext {
public:
    // Takes the block over through the address of the creator's pointer,
    // which is left null (a null address or block: a context without common
    // data), and remembers the session's id, not the session. The trailing
    // flag has no effect.
    Context(ACE_Message_Block** commonData, const Ref<ISSN>& session, uint32_t updateSeqNum, int32_t pagingMode,
            int32_t flag = 1);
    ~Context() override;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // Paging and journaling: traced, nothing stored, 0.
    int32_t onPage(ISwimLookupService* lookup) override;
    int32_t onRetrievePage(ISwimLookupService* lookup) override;
    int32_t onRemovePage(ISwimLookupService* lookup) override;
    int32_t onJournal(ISwimLookupService* lookup, IJERequestAcceptor* manager) override;
    int32_t onRemoveJournal(ISwimLookupService* lookup, IJERequestAcceptor* manager) override;
    int32_t onRemoveJournal(void* unused) override;

    void cleanup() override;
    void setUpdateSeqNum(uint32_t sequenceNumber) override;
    int32_t getCommonData(ACE_Message_Block*& commonData) override;
    ACE_CString& getText() override;
    bool isPaged() override;
    bool isJournaled() override;
    bool isRemoved() override;
    uint32_t getUpdateSeqNum() override;
    void setPagingMode(int32_t mode) override;

    uint32_t getSessionId() const { return m_sessionId; }

private:
    // The traced body of the paging entry points, and of the journal ones.
    int32_t pagingEntry(const char* operation);
    int32_t journalEntry(const char* operation);

    const uint32_t m_sessionId;
    ACE_Message_Block* m_commonData;
    uint32_t m_updateSeqNum;
    // Never set: a context is never stored.
    const int64_t m_pageId;
    const int64_t m_journalId;
    std::recursive_mutex m_lock;
    int32_t m_pagingMode;
    bool m_removed;
    ACE_CString m_text;
};

#endif
