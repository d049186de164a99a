// The shutdown negotiation and the connector's own clean-up.
#include "servers/ork/frontend/director/OrkLumConnector.h"

#include "servers/ork/arm/ARMManager.h"
#include "servers/ork/frontend/director/IOrkRegisterRespServer.h"
#include "servers/ork/admin/OrkAdminManager.h"
#include "servers/ork/frontend/director/OrkAdminTask.h"
#include "servers/ork/frontend/OrkFrontEnd.h"
#include "resource/OrkRUDResManager.h"
#include "servers/ork/tepconn/TepConnectionManager.h"
#include "base/TextUtil.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <ace/OS_NS_sys_time.h>
#include <log4cxx/logger.h>

#include <cstdlib>

namespace {

// Asks the ORK's components in turn whether they agree to shut down, and rolls back those that
// agreed when a later one refuses. When all agree, shutdown() signals the shutdown event, which
// lets waitForShutdown() return; a director channel lost while the connector is shutting down
// signals the same event. cleanup() then stops the admin task threads, unregisters from the
// director and drops the connection, in that order. The participants have their own lock, while
// m_lock guards the shutting-down flag.
const char* const NOTIFY = "OrkLumConnector::notifyComponentsAboutShutdown() : ";
const long SVC_EXIT_WAIT_SECONDS = 5;

VOR_LOGGER_REF(orkLumShutdownLogger, "ork.OrkLumConnector")

// A participant agrees when its operation succeeds and says so.
bool agrees(const ShutdownParticipant& participant) {
    bool agreed = false;
    const int32_t result = participant.notify(agreed);
    if (result < 0) {
        LOG4CXX_DEBUG(orkLumShutdownLogger(), NOTIFY << participant.name << " failed with " << result << ".");
        // The failed call leaves an error object that the taker owns, so it is deleted here. The
        // result counts as a refusal even if the call had set agreed to true.
        delete vor::takeLastError();
        return false;
    }
    if (!agreed) LOG4CXX_DEBUG(orkLumShutdownLogger(), NOTIFY << participant.name << " does not agree.");
    return agreed;
}

void rollBack(const ShutdownParticipant& participant) {
    // A failed rollback is dropped, so the remaining participants are still rolled back.
    if (participant.rollback() < 0) delete vor::takeLastError();
}

std::chrono::seconds unregisterLimit() {
    const char* text = std::getenv("ORK_UNREGISTER_TIMEOUT");
    // An unset variable, zero and a negative number all give 5 seconds; a value of 30 gives 30.
    const long value = text ? toLong(text) : 0;
    return std::chrono::seconds(value > 0 ? value : 5);
}

}  // namespace

ShutdownParticipants OrkLumConnector::defaultParticipants() {
    ShutdownParticipants p;
    const DirectorLinkParts parts = m_parts;
    p.arms = {"ARMManager", [parts](bool& agreed) { return parts.arms.notifyAboutShutdown(agreed); },
              [parts] { return parts.arms.shutdownRollBack(); }};
    p.frontEnd = {"OrkFrontEnd",
                  [parts](bool& agreed) { return parts.frontEnd.notifyAboutShutdown(agreed); },
                  [parts] { return parts.frontEnd.shutdownRollBack(); }};
    // This entry captures the connector itself, so neither the set nor a copy of it may be called
    // once the connector is gone.
    p.connector = {"OrkLumConnector",
                   [this](bool& agreed) { return notifyAboutShutdown(agreed); },
                   [this] { return shutdownRollBack(); }};
    p.orchestration = {"RUDResManager",
                       [parts](bool& agreed) { return parts.orchestration.notifyAboutShutdown(agreed); },
                       [parts] { return parts.orchestration.shutdownRollBack(); }};
    p.instanceManagers = {"TepConnectionManager",
                          [parts](bool& agreed) { return parts.instanceManagers.notifyAboutShutdown(agreed); },
                          [parts] { return parts.instanceManagers.shutdownRollBack(); }};
    p.admin = {"OrkAdminManager",
               [parts](bool& agreed) { return parts.admin.notifyAboutShutdown(agreed); },
               [parts] { return parts.admin.shutdownRollBack(); }};
    return p;
}

void OrkLumConnector::setParticipants(const ShutdownParticipants& participants) {
    std::lock_guard<std::mutex> guard(m_participantsLock);
    m_participants.reset(new ShutdownParticipants(participants));
}

int32_t OrkLumConnector::shutdown() {
    // The result is 0 after a refusal too; a caller learns of the refusal from isShuttingDown() or
    // from the event staying unsignalled, not from here.
    if (notifyComponentsAboutShutdown()) signalCleanUp();
    return 0;
}

bool OrkLumConnector::notifyComponentsAboutShutdown() {
    ShutdownParticipant arms;
    {
        std::lock_guard<std::mutex> guard(m_participantsLock);
        if (!m_participants) m_participants.reset(new ShutdownParticipants(defaultParticipants()));
        // The entry is copied so that the participant is called without m_participantsLock held.
        arms = m_participants->arms;
    }
    // The ARM manager is asked before all others, so its refusal leaves nobody else to roll back.
    if (!agrees(arms)) {
        LOG4CXX_DEBUG(orkLumShutdownLogger(), NOTIFY << " Return fase.");
        return false;
    }
    const bool all = putInShutdownState();
    LOG4CXX_DEBUG(orkLumShutdownLogger(), NOTIFY << (all ? " Return true." : " Return fase."));
    return all;
}

// Expects that the ARM manager has already agreed, since a refusal here rolls it back without a
// check.
bool OrkLumConnector::putInShutdownState() {
    ShutdownParticipants p;
    {
        std::lock_guard<std::mutex> guard(m_participantsLock);
        if (!m_participants) m_participants.reset(new ShutdownParticipants(defaultParticipants()));
        p = *m_participants;
    }
    bool frontEnd = false, connector = false, orchestration = false, instanceManagers = false, admin = false;
    // The chain stops at the first refusal, and the flags remember who had agreed by then. If
    // orchestration refuses, the instance managers and admin are never asked, and the ARM manager,
    // front end and connector are rolled back. The instance managers are asked a second time after
    // admin; a refusal there finds all five flags set, so everyone is rolled back.
    const bool all = (frontEnd = agrees(p.frontEnd)) && (connector = agrees(p.connector)) &&
                     (orchestration = agrees(p.orchestration)) && (instanceManagers = agrees(p.instanceManagers)) &&
                     (admin = agrees(p.admin)) && agrees(p.instanceManagers);
    if (all) return true;
    rollBack(p.arms);
    if (frontEnd) rollBack(p.frontEnd);
    if (orchestration) rollBack(p.orchestration);
    if (connector) rollBack(p.connector);
    if (admin) rollBack(p.admin);
    // The instance-manager connections that agreed are let go as well, so a
    // refused shutdown leaves none of the participants shutting down.
    if (instanceManagers) rollBack(p.instanceManagers);
    return false;
}

int32_t OrkLumConnector::notifyAboutShutdown(bool& agreed) {
    return VOR_GUARDED([&]() -> int32_t {
        agreed = true;
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // The connector never refuses; agreeing sets the flag that onLinkLost() goes by, and
        // shutdownRollBack() clears it again.
        m_shuttingDown = true;
        return 0;
    });
}

int32_t OrkLumConnector::shutdownRollBack() {
    return VOR_GUARDED([&]() -> int32_t {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_shuttingDown = false;
        return 0;
    });
}

bool OrkLumConnector::isShuttingDown() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_shuttingDown;
}

int32_t OrkLumConnector::signalCleanUp() {
    m_shutdownEvent.signal();
    return 0;
}

void OrkLumConnector::waitForShutdown() { m_shutdownEvent.wait(); }

void OrkLumConnector::onLinkLost() {
    // Outside a shutdown the loss of the channel must not end the process's wait, so the event
    // stays untouched.
    if (!isShuttingDown()) {
        LOG4CXX_DEBUG(orkLumShutdownLogger(), "OrkLumConnector::onLinkLost() : the director channel ended; waiting for the director.");
        return;
    }
    LOG4CXX_DEBUG(orkLumShutdownLogger(), "OrkLumConnector::onLinkLost() : the director channel ended while shutting down.");
    signalCleanUp();
}

bool OrkLumConnector::cleanup() {
    m_cleanedUp = true;
    // The result is not looked at: unregistering and dropping the connection go on even if the
    // threads could not be told to stop.
    cleanupSvc();
    {
        DirectorLinkRef link = currentLink();
        // The unregister message needs the link, so it goes out before destroyLumConnection().
        // Without a link or its server it is skipped.
        if (link && link->server) link->server->sendUnregisterORK(m_orkId, unregisterLimit());
    }
    destroyLumConnection();
    return true;
}

bool OrkLumConnector::cleanupSvc() {
    // One stop block goes in for each thread, as a block is taken off the queue by a single
    // thread.
    for (int i = 0; i < m_threadCount; ++i) {
        ACE_Message_Block* stop = new (std::nothrow) ACE_Message_Block(size_t(0), ACE_Message_Block::MB_STOP);
        if (stop == nullptr) {
            LOG4CXX_DEBUG(orkLumShutdownLogger(), "Failed to put input message into queue, failed to alloc.");
            return false;
        }
        // Priority 1 puts the stop ahead of waiting blocks of priority 0, the ACE default, so
        // threads need not work through the backlog first.
        stop->msg_priority(1);
        // A block that was not queued still belongs to this method and is released here.
        if (msg_queue()->enqueue_prio(stop) < 0) stop->release();
    }
    // With no thread running there is nothing to wait for. Otherwise the wait ends at an absolute
    // time, at most SVC_EXIT_WAIT_SECONDS away, and the clean-up goes on even if it ran out.
    if (thr_count() > 0) {
        const ACE_Time_Value until = ACE_OS::gettimeofday() + ACE_Time_Value(SVC_EXIT_WAIT_SECONDS);
        m_svcExitEvent.wait(&until);
    }
    // What still waits is dropped unanswered, with what its records own.
    ACE_Time_Value now = ACE_OS::gettimeofday();
    // The deadline is the current time, so an empty queue ends the loop at once instead of
    // blocking.
    for (ACE_Message_Block* block = nullptr; msg_queue()->dequeue_head(block, &now) != -1; block = nullptr) {
        // Stop blocks carry no record. For the others the base address is the AdminTask itself,
        // which is deleted before its block is released.
        if (block->msg_type() != ACE_Message_Block::MB_STOP) delete reinterpret_cast<AdminTask*>(block->base());
        block->release();
        now = ACE_OS::gettimeofday();
    }
    msg_queue()->close();
    return true;
}
