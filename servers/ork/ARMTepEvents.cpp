// What the application resource manager gives and hears of its instance-manager
// connections. Its own handling of their events comes with the leasing of
// instance managers; until then they are only logged.
#include "ARM.h"

#include "IOutput.h"
#include "IVorTep.h"
#include "TaskRecords.h"

#include <log4cxx/logger.h>

namespace {

log4cxx::LoggerPtr logger() {
    static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("ork.orkcore.ARM");
    return instance;
}

ACE_CString idOf(const Ref<IVorTep>& tep) { return tep ? tep->getTepId() : ACE_CString("0"); }

}  // namespace

void ARM::getServiceInfo(const ACE_CString&, TextList& services) {
    IApplicationProfile::TextList definitions;
    profile_->getServiceDefinitions(definitions);
    for (const ACE_CString& definition : definitions) services.push_back(new ACE_CString(definition));
}

void ARM::getServiceVersionList(TextPairVector& versions) {
    std::vector<IApplicationProfile::PackageVersion> packages;
    profile_->getPackageVersions(packages);
    for (const IApplicationProfile::PackageVersion& package : packages)
        versions.push_back(new TextPair{package.first, package.second});
}

void ARM::onReady(int32_t code, const Ref<IVorTep>& tep, const ACE_CString& serviceName, VorActionsInfo*) {
    LOG4CXX_DEBUG(logger(), "ARM::onReady() : TepId='" << idOf(tep).c_str() << "' hr='" << code << "' service='"
                                                       << serviceName.c_str() << "' (not handled yet).");
}

void ARM::OnServiceIdChange(int32_t code, const Ref<IVorTep>& tep) {
    LOG4CXX_DEBUG(logger(), "ARM::OnServiceIdChange() : TepId='" << idOf(tep).c_str() << "' hr='" << code
                                                                  << "' (not handled yet).");
}

void ARM::OnTepCommLost(int32_t code, const Ref<ISSN>&, const Ref<IVorTep>& tep, const ACE_CString&) {
    LOG4CXX_DEBUG(logger(), "ARM::OnTepCommLost() : TepId='" << idOf(tep).c_str() << "' hr='" << code
                                                              << "' (not handled yet).");
}

void ARM::OnTepCleanup(int32_t code, const Ref<IVorTep>& tep) {
    LOG4CXX_DEBUG(logger(), "ARM::OnTepCleanup() : TepId='" << idOf(tep).c_str() << "' hr='" << code
                                                             << "' (not handled yet).");
}

void ARM::onTepReclaim(const Ref<IVorTep>& tep, const Ref<ISSN>&) {
    LOG4CXX_DEBUG(logger(), "ARM::onTepReclaim() : TepId='" << idOf(tep).c_str() << "' (not handled yet).");
}

void ARM::adjustResourceRequest(uint32_t request, int32_t held) {
    LOG4CXX_DEBUG(logger(), "ARM::adjustResourceRequest() : request='" << request << "' held='" << held
                                                                        << "' (not handled yet).");
}

void ARM::onReleaseResources(std::vector<Ref<IVorTep>>& teps) {
    LOG4CXX_DEBUG(logger(), "ARM::onReleaseResources() : count='" << teps.size() << "' (not handled yet).");
    teps.clear();
}

int32_t ARM::onResult(int32_t code, const Ref<IVorTep>& tep, uint32_t, IOutput* output, VorActionsInfo* decision) {
    // Routed to the task's session; what comes next for the instance manager
    // is the scheduling's.
    const Ref<ITask> task = output ? output->getTask() : Ref<ITask>();
    const Ref<ISSN> session = task ? task->getSession() : Ref<ISSN>();
    LOG4CXX_DEBUG(logger(), "ARM::onResult() : TepId='" << idOf(tep).c_str() << "' hr='" << code << "' taskId='"
                                                        << (task ? task->getId() : 0) << "'.");
    if (session) session->onResult(code, tep, task, output, decision);
    return 0;
}

int32_t ARM::onSetContext(int32_t code, const Ref<ISSN>&, const Ref<IVorTep>& tep, VorActionsInfo*) {
    LOG4CXX_DEBUG(logger(), "ARM::onSetContext() : TepId='" << idOf(tep).c_str() << "' hr='" << code
                                                             << "' (not handled yet).");
    return 0;
}

int32_t ARM::onRemoveContext(int32_t code, const Ref<ISSN>&, const Ref<IVorTep>& tep, const ACE_CString&,
                             VorActionsInfo*) {
    LOG4CXX_DEBUG(logger(), "ARM::onRemoveContext() : TepId='" << idOf(tep).c_str() << "' hr='" << code
                                                                << "' (not handled yet).");
    return 0;
}

int32_t ARM::OnCancelTask(int32_t code, const Ref<IVorTep>& tep, const Ref<ITask>&) {
    LOG4CXX_DEBUG(logger(), "ARM::OnCancelTask() : TepId='" << idOf(tep).c_str() << "' hr='" << code
                                                             << "' (not handled yet).");
    return 0;
}

int32_t ARM::OnSuspendTask(int32_t code, const Ref<IVorTep>& tep, const Ref<ISSN>& session, const Ref<ITask>& task) {
    LOG4CXX_DEBUG(logger(), "ARM::OnSuspendTask() : TepId='" << idOf(tep).c_str() << "' hr='" << code << "'.");
    if (session) session->onSuspendTask(tep, task);
    return 0;
}
