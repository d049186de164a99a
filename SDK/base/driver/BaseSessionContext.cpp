/*
 * Holds what a service may ask about its session: the id as text, the common data and whether the
 * last update changed that data. The common data is a message block owned by the context and
 * replaced under the object's lock. An update goes through applyUpdate, which swaps the block and
 * records its kind in one locked step; hasUpdate then reads that record and getCommonData opens
 * the block as a stream.
 */
#include "SDK/base/driver/BaseSessionContext.h"

#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/driver/ContextMessage.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/ObjectLock.h"
#include "base/VorLogger.h"

#include <ace/Message_Block.h>

#include <algorithm>

namespace kelo {

namespace {
const char BASE_SESSION_CONTEXT_UNIT[] = "KeloBaseSessionContext";

VOR_LOGGER_REF(baseSessionContextLogger, "api.base.BaseSessionContext")
}  // namespace

BaseSessionContext::BaseSessionContext() {
    setInitialized(true);
    // Balanced by the Release that ends the destructor.
    AddRef();
}

BaseSessionContext::~BaseSessionContext() {
    if (m_commonData) m_commonData->release();
    Release();
}

int32_t BaseSessionContext::QueryInterface(const char* iid, void** out) {
    return answerQuery(iid, out,
                       {{IID_ISessionContext, static_cast<ISessionContext*>(this)},
                        {IID_ISessionContext2, static_cast<ISessionContext2*>(this)}},
                       BASE_SESSION_CONTEXT_UNIT);
}

int32_t BaseSessionContext::getSessionId(const char** sessionId) {
    return runBoundary(BASE_SESSION_CONTEXT_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("BaseSessionContext::getSessionId", baseSessionContextLogger(), this);
        // The pointer given out leads into m_sessionIdText and no lock is taken, so it must not be
        // used after another setSessionId.
        if (!sessionId) raise(KELO_E_NULL_ARGUMENT, "sessionId", BASE_SESSION_CONTEXT_UNIT, __LINE__);
        *sessionId = m_sessionIdText.c_str();
        return 0;
    });
}

int32_t BaseSessionContext::getCommonData(IInputStream** commonData) {
    return runBoundary(BASE_SESSION_CONTEXT_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("BaseSessionContext::getCommonData", baseSessionContextLogger(), this);
        // Held while the stream is opened, so that setCommonData on another thread cannot release
        // the block in the meantime.
        ObjectLock lock(objectLock(), BASE_SESSION_CONTEXT_UNIT, __LINE__);
        openContextMessage(m_commonData, commonData,
                           {"SessionContext.getCommonData", "SessionContext.getCommonData.iKeloAllocateInputStream"},
                           BASE_SESSION_CONTEXT_UNIT);
        return 0;
    });
}

int32_t BaseSessionContext::discardCommonData() {
    return runBoundary(BASE_SESSION_CONTEXT_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("BaseSessionContext::discardCommonData", baseSessionContextLogger(), this);
        // Drops the block but leaves the update list alone: hasUpdate keeps its answer until the
        // next applyUpdate.
        setCommonData(nullptr);
        return 0;
    });
}

int32_t BaseSessionContext::hasUpdate(int32_t updateType, bool* hasIt) {
    return runBoundary(BASE_SESSION_CONTEXT_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("BaseSessionContext::hasUpdate", baseSessionContextLogger(), this);
        // Tested before the output pointer, so an unknown type together with a null pointer
        // reports the type.
        if (updateType != KELO_COMMON_DATA_UPDATE)
            raise(KELO_E_UNKNOWN_UPDATE_TYPE,
                  catalogueText(messageIdOf(KELO_E_UNKNOWN_UPDATE_TYPE),
                                vor::ArgList{ACE_CString(std::to_string(updateType).c_str())},
                                "Unknown session update type."),
                  BASE_SESSION_CONTEXT_UNIT, __LINE__);
        if (!hasIt) raise(KELO_E_NULL_ARGUMENT, "hasUpdate", BASE_SESSION_CONTEXT_UNIT, __LINE__);
        ObjectLock lock(objectLock(), BASE_SESSION_CONTEXT_UNIT, __LINE__);
        *hasIt = std::find(m_updateList.begin(), m_updateList.end(), updateType) != m_updateList.end();
        return 0;
    });
}

void BaseSessionContext::setSessionId(uint32_t sessionId) {
    m_sessionId = sessionId;
    // Number and text are set together; the text is kept as a member because getSessionId hands
    // out its characters.
    m_sessionIdText = std::to_string(sessionId);
}

// Takes over the caller's reference to the block, which the caller must not release afterwards.
// Null just drops the current one.
void BaseSessionContext::setCommonData(ACE_Message_Block* commonData) {
    ObjectLock lock(objectLock(), BASE_SESSION_CONTEXT_UNIT, __LINE__);
    if (m_commonData) m_commonData->release();
    m_commonData = commonData;
}

void BaseSessionContext::applyUpdate(ACE_Message_Block* updateData) {
    ObjectLock lock(objectLock(), BASE_SESSION_CONTEXT_UNIT, __LINE__);
    // Cleared even when no data came, as the list describes the latest update only. After
    // applyUpdate(block) and then applyUpdate(nullptr), hasUpdate says false, yet getCommonData
    // still works on the first block.
    m_updateList.clear();
    if (!updateData) return;
    // Takes the object's lock a second time on this thread, which works because that lock is
    // recursive.
    setCommonData(updateData);
    m_updateList.push_back(KELO_COMMON_DATA_UPDATE);
}

}  // namespace kelo
