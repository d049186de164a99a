/*
 * Runs the worker threads that take administration items from the task's message queue and either
 * serve a connection's request or send a finished command's answer. open starts the threads, each
 * runs svc until the queue is deactivated, and stop does that and joins them. An item without a
 * command goes to handleRequest, which feeds the collected request to a soap context and lets
 * serveAdminRequest decide whether the socket is finished with here or passes to a command that
 * answers later.
 */
#include "servers/lum/admin/LumAdminTaskHandler.h"

#include "interfaces/adminsoap/AdminSoap.h"
#include "servers/lum/admin/LumAdminDispatch.h"
#include "servers/lum/admin/LumAdminSocketIo.h"
#include "servers/lum/admin/LumAdminTaskData.h"
#include "servers/lum/support/LumErrors.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <ace/Log_Msg.h>
#include <ace/Message_Block.h>
#include <log4cxx/logger.h>

#include <cstring>
#include <cerrno>

namespace {
VOR_LOGGER(lumAdminTaskHandlerLogger, "lum.adminManager.LumAdminTaskHandler")

void releaseKeepingSocket(struct soap* soap) {
    // soap_free closes a valid socket; the connection belongs to whoever
    // answers it (or was already closed by the serve loop).
    soap->socket = SOAP_INVALID_SOCKET;
    soap_destroy(soap);
    soap_end(soap);
    // soap_free comes last because the two calls before it still need the context.
    soap_free(soap);
}
}  // namespace

LumAdminTaskHandler::LumAdminTaskHandler(int32_t threadCount) : threadCount_(threadCount) {}

int LumAdminTaskHandler::open(void*) {
    const char* scope = "LumAdminTaskHandler::open()";
    LOG4CXX_DEBUG(lumAdminTaskHandlerLogger(), scope << ": " << " Entered:...");
    if (activate(THR_NEW_LWP | THR_JOINABLE, threadCount_) == -1) {
        const ACE_CString reason = std::strerror(errno);
        LOG4CXX_WARN(lumAdminTaskHandlerLogger(), scope << ": " << "Failed to open task handler.");
        vor::throwError(lum::ADMIN_WORKERS_NOT_STARTED, "", VOR_LOCATION, {reason});
    }
    LOG4CXX_DEBUG(lumAdminTaskHandlerLogger(), scope << ": " << " Finished:...");
    return 0;
}

int LumAdminTaskHandler::close(u_long) {
    LOG4CXX_DEBUG(lumAdminTaskHandlerLogger(), "LumAdminTaskHandler::close()" << ": " << " Entered:...");
    LOG4CXX_DEBUG(lumAdminTaskHandlerLogger(), "LumAdminTaskHandler::close()" << ": " << " Finished:...");
    return 0;
}

void LumAdminTaskHandler::stop() {
    // Deactivating wakes the workers blocked in getq, which then return -1; wait alone would block
    // for ever on an idle pool.
    msg_queue()->deactivate();
    wait();
}

int LumAdminTaskHandler::svc() {
    for (;;) {
        ACE_Message_Block* block = nullptr;
        if (getq(block) == -1) {
            if (!msg_queue()->deactivated())
                ACE_ERROR((LM_ERROR, "(%t)LumAdminTaskHandler::svc(): cannot get admin task from queue, exiting\n"));
            return 0;
        }
        LumAdminTaskData* item = LumAdminTaskData::fromBlock(block);
        if (!item->command) {
            handleRequest(item);
        } else {
            if (item->command->hasError())
                item->command->sendError(nullptr, nullptr, false);
            else
                item->command->resp(item->clientId);
            item->command->audit();
        }
        // release frees the block but not the buffer it points at, so the item needs its own
        // delete.
        delete item;
        block->release();
    }
}

void LumAdminTaskHandler::handleRequest(LumAdminTaskData* item) {
    if (item->socket == -1) {
        LOG4CXX_ERROR(lumAdminTaskHandlerLogger(), "LumAdminTaskHandler::handleRequest: invalid socket " << item->socket);
        return;
    }
    // Texts are read and written as UTF-8, not narrowed to Latin-1.
    struct soap* soap = soap_new1(SOAP_IO_KEEPALIVE | SOAP_C_UTFSTRING);
    soap->socket = item->socket;
    LumAdminSocketIo io(soap, &item->request, loop_);
    LOG4CXX_DEBUG(lumAdminTaskHandlerLogger(), "LumAdminTaskHandler::handleRequest: get a task out of queue for socket " << item->socket);
    // The second argument is what is left of the connection's request allowance: with
    // max_keep_alive at 100 and 3 requests served it is 97.
    const AdminServeOutcome outcome = serveAdminRequest(soap, soap->max_keep_alive - item->servedRequests);
    if (outcome != AdminServeOutcome::HANDED_OVER) {
        // What the runtime did not read of this request stays the connection's.
        std::string following = item->request.substr(item->request.size() - io.unread()) + item->following;
        // If 20 of 500 bytes are unread, substr(480) yields those 20 and the bytes of
        // item->following go behind them, so the order of arrival is kept.
        io.finish(outcome == AdminServeOutcome::KEPT_OPEN, std::move(following), item->servedRequests + 1);
    }
    releaseKeepingSocket(soap);
}
