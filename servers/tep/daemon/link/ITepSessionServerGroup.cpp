#include "servers/tep/daemon/link/ITepSessionServer.h"

#include "servers/tep/daemon/link/ServerRequest.h"
#include "servers/tep/daemon/support/TepCatalogue.h"
#include "servers/tep/daemon/support/TepErrors.h"
#include "common/logging/VorTraceDebugger.h"

// GroupAllocateService: one command per service section, each starting a
// broker of its own; the service manager answers for the whole group.

using namespace tep::request;

namespace {

// The command of one section, with its own copies of the request's texts and
// package list; none when memory runs out (the section is freed then).
std::unique_ptr<tep::Command> groupCommand(const TextTriple& params, std::unique_ptr<ACE_CString> section,
                                           const TextPairVector& packages) {
    std::unique_ptr<tep::Command> command = newCommand(tep::Command::GroupAllocateService);
    if (!command) return nullptr;
    try {
        command->serviceProfile = section.release();
        command->applicationName = new ACE_CString(params.first);
        command->resourceType = new ACE_CString(params.second);
        command->consumerId = new ACE_CString(params.third);
        command->applicationVersion = new ACE_CString();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    command->versionList = copyTextPairs(&packages);
    if (!command->versionList || command->versionList->size() != packages.size()) return nullptr;
    return command;
}

}  // namespace

namespace tep {

void ITepSessionServer::GroupAllocateService(Owned<TextTriple> params, Owned<TextList> serviceList,
                                             Owned<TextPairVector> versionList) {
    static const char TRACE[] = "ITepSessionServer::GroupAllocateService()";
    VorTraceDebugger trace(tep::request::logger(), TRACE);
    const int32_t status = getState();
    const int32_t code = VOR_GUARDED([&]() -> int32_t {
        // A request that did not arrive whole is dropped unanswered.
        if (status != 0) {
            logMarshalling(TRACE, "GroupAllocateService", status);
            return 0;
        }
        if (!params || !serviceList || !versionList) return 0;
        if (log4cxx::Logger::isDebugEnabledFor(tep::request::logger())) {
            LOG4CXX_DEBUG(tep::request::logger(), TRACE << ": GroupAllocateService <" << params->first.c_str() << "> consumerId= <"
                                          << params->third.c_str() << "> resource= <" << params->second.c_str()
                                          << ">");
            for (const ACE_CString* section : *serviceList)
                if (section)
                    LOG4CXX_DEBUG(tep::request::logger(), TRACE << ": GroupAllocateService - Service section <" << section->c_str()
                                                  << ">");
            for (const TextPair* package : *versionList)
                if (package)
                    LOG4CXX_DEBUG(tep::request::logger(), TRACE << ": GroupAllocateService - ApplicationName<"
                                                  << params->first.c_str() << "> packageName= <"
                                                  << package->first.c_str() << "> version= <"
                                                  << package->second.c_str() << ">");
        }
        manager_.setNumBrokers(static_cast<uint32_t>(serviceList->size()));
        uint32_t handedOver = 0;
        for (ACE_CString*& entry : *serviceList) {
            std::unique_ptr<ACE_CString> section(entry);
            entry = nullptr;
            std::unique_ptr<Command> command =
                section ? groupCommand(*params, std::move(section), *versionList) : nullptr;
            if (command && handOver(manager_, ACE_CString(), command)) {
                ++handedOver;
                continue;
            }
            // A section that no broker took would leave the group unanswered
            // for good: the request fails like one that ran out of memory, at
            // once when no section was handed over, else once those have
            // answered (the group's answer carries the refusal).
            if (handedOver == 0) TEP_RAISE(ALLOCATE_NOT_BUILT);
            const VorErrorInfo refusal(ALLOCATE_NOT_BUILT, vor::location(__FILE__, __LINE__), "", "", {});
            manager_.refuseGroupSection(handedOver, refusal);
            return 0;
        }
        return 0;
    });
    if (code < 0)
        answerFailure([&](const IVorErrorInfo& error) {
            const AllocResultVector none;
            const VorActionsInfo noActions;
            const int32_t sent = results_->GroupAllocateServiceResult(&error, &none, &noActions);
            if (sent < 0)
                LOG4CXX_ERROR(tep::request::logger(), catalogueText(static_cast<int32_t>(vor::messageId(ANSWER_NOT_SENT)),
                                                      {toString(sent)})
                                            .c_str());
            return 0;
        });
}

}  // namespace tep
