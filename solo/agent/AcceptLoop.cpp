#include "AcceptLoop.h"

#include "AgentListener.h"
#include "AgentMessages.h"
#include "AgentOutput.h"
#include "AgentSettings.h"
#include "CommandFactory.h"
#include "KeloI18n.h"
#include "PeerFilter.h"
#include "ProcessManager.h"
#include "VorException.h"

#include <ace/INET_Addr.h>
#include <ace/SOCK_Stream.h>
#include <ace/Time_Value.h>
#include <log4cxx/logger.h>

#include <chrono>
#include <thread>

namespace {
log4cxx::LoggerPtr logger() {
    static log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("agent");
    return instance;
}

const ACE_Time_Value ACCEPT_WAIT(2);
// After an accept error (not a time-out): a pause so a lasting error does not spin.
const std::chrono::milliseconds ERROR_PAUSE(100);

bool isDaemon(const Ref<DaemonCommand>& daemon, pid_t pid) { return daemon && daemon->getPid() == pid; }

void serveConnection(ACE_SOCK_Stream& stream, const ACE_INET_Addr& peer, const PeerFilter& peers,
                     const ACE_CString& keloHome) {
    if (!peers.allows(peer)) {
        char address[64] = "";
        peer.addr_to_string(address, sizeof address);
        LOG4CXX_ERROR(logger(), vor::formatMessage(agent_msg::PEER_REFUSED, address).c_str());
        return;
    }
    Ref<Command> command;
    CommandFactory::instance()->getCommand(&stream, keloHome, command);
    if (command)
        command->Execute();
    else
        LOG4CXX_ERROR(logger(), vor::messageText(agent_msg::NO_COMMAND).c_str());
}

// Reaps every finished child; the director or the repository service ending
// without a shutdown request ends the local stack.
void reapChildren(const LaunchedDaemons& daemons) {
    AgentState& state = agentState();
    int status = 0;
    pid_t pid;
    while (!state.stopRequested && (pid = ProcessManager::instance()->reapFinished(status)) > 0) {
        if (!state.libraryMode)
            LOG4CXX_INFO(logger(), "startKelo" << "Process <" << pid << "> finished, exit status <" << status << ">");
        bool lum = isDaemon(daemons.lum, pid);
        if ((lum || isDaemon(daemons.bax, pid)) && !CommandFactory::instance()->isShutdownRequested()) {
            ACE_CString text = vor::messageText(lum ? agent_msg::LUM_ENDED : agent_msg::BAX_ENDED);
            LOG4CXX_ERROR(logger(), text.c_str());
            printError(text);
            // The orderly shutdown of the stack is not part of this build: the
            // agent ends, and what the registry holds is terminated at exit.
            agentExit(-1);
        }
    }
}
}  // namespace

bool runAcceptLoop(AgentListener& listener, const PeerFilter& peers, const ACE_CString& keloHome,
                   LaunchedDaemons& daemons) {
    AgentState& state = agentState();
    bool startMessageWritten = false;
    while (!state.stopRequested) {
        try {
            ACE_SOCK_Stream stream;
            ACE_INET_Addr peer;
            AgentListener::AcceptResult result = listener.accept(stream, peer, ACCEPT_WAIT);
            if (result == AgentListener::CONNECTION) {
                serveConnection(stream, peer, peers, keloHome);
                stream.close();
            } else {
                if (result == AgentListener::FAILED) std::this_thread::sleep_for(ERROR_PAUSE);
                reapChildren(daemons);
            }
            if (daemons.lum && daemons.lum->isStarted() && !startMessageWritten) {
                printMessage(vor::messageText(agent_msg::STACK_STARTED));
                startMessageWritten = true;
            }
        } catch (VorException* e) {
            vor::storeCaught(e);
            return false;
        } catch (const std::exception& e) {
            vor::storeCaught(e, VOR_LOCATION);
            return true;
        } catch (...) {
            vor::storeCaughtUnknown(VOR_LOCATION);
            return true;
        }
    }
    return false;
}
