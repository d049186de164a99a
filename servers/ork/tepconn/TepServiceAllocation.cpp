// Service allocation and readiness: the group request at registration, the
// allocation answers, the readiness notices to the application resource
// manager and the per-service records.
#include "servers/ork/tepconn/TepConnectionObject.h"

#include "base/KeloI18n.h"
#include "servers/ork/contracts/OrkErrors.h"
#include "servers/ork/tepconn/TepConnectionSupport.h"
#include "base/TextUtil.h"
#include "messaging/wire/VorActionsInfo.h"
#include "base/VorLog.h"

#include <memory>

using tepconn::logger;
using tepconn::textOf;

namespace {

// A thread may take this lock while it already holds it: boundService calls getServiceId and
// getServicePid under it. TepConnectionLock must therefore stay re-entrant.
typedef std::lock_guard<TepConnectionLock> Guard;

// 0 stands for a missing decision, so that callers can compare with SI_KEEP_ALIVE without a null
// check of their own.
int32_t actionOf(const VorActionsInfo* actions) { return actions ? static_cast<int32_t>(actions->getAction()) : 0; }

const char* tepServiceAllocationNameOf(const IVorErrorInfo* error) { return error ? error->getName().c_str() : "0"; }

// Frees the request's lists whichever way the request ends.
struct RequestLists {
    TextList services;
    TextPairVector versions;
    ~RequestLists() {
        for (ACE_CString* service : services) delete service;
        for (TextPair* version : versions) delete version;
    }
};

}  // namespace

void TepConnectionObject::getServiceInfo(TextList& services) { m_arm->getServiceInfo(m_tepToRepresent, services); }

// Submits one group request for the services of this instance manager and returns 0 once it is
// sent. The outcome arrives later in GroupAllocateServiceResult, so 0 does not mean that a service
// was allocated. A failed submit is thrown as ALLOCATION_NOT_SENT inside TEP_GUARDED and comes
// back as the result.
int32_t TepConnectionObject::allocateService() {
    const char* scope = "TepConnectionObject::allocateService() ";
    const int32_t hr = TEP_GUARDED([&] {
        RequestLists lists;
        getServiceInfo(lists.services);
        VOR_LOG_ALL(logger(), scope << "Retrieved service info from m_tepToRepresent='" << m_tepToRepresent.c_str()
                                    << "'.");
        m_arm->getServiceVersionList(lists.versions);
        const TextTriple params{m_arm->getApplicationName(), m_xrmRes->getOsType(), m_xrmRes->getConsumerId()};
        // The lists end with this lambda, so GroupAllocateService must be done with them when it
        // returns.
        if (GroupAllocateService(&params, &lists.services, &lists.versions) == 0) return 0;
        LOG4CXX_DEBUG(logger(), scope << "allocateService submit failed." << " m_tepToRepresent='"
                                      << m_tepToRepresent.c_str() << "'.");
        ACE_CString serviceId;
        int32_t servicePid = 0;
        uint32_t sessionId = 0;
        {
            // The bound service and the session id are read in one locked step, so that the
            // error's arguments describe the same binding. Without a session they stay empty, 0
            // and 0.
            Guard guard(m_lock);
            boundService(serviceId, servicePid);
            if (m_bond.session) sessionId = m_bond.session->getId();
        }
        vor::throwError(tepconn::ALLOCATION_NOT_SENT, "", TEP_LOCATION,
                        vor::ArgList{m_tepToRepresent, getTepPid(), serviceId, toString(servicePid),
                                     m_xrmRes->getName(), m_arm->getApplicationName(), toString(sessionId)});
    });
    LOG4CXX_DEBUG(logger(), " Finished: " << scope << TEP_RESULT(hr) << "', m_tepToRepresent='"
                                          << m_tepToRepresent.c_str() << "'.");
    return hr;
}

// Takes over the error; the other arguments stay the caller's. An error goes to the thread's slot
// and its code is reported. A missing or empty service id ends the call without telling the
// resource manager. Otherwise the process id is recorded under the service id and hr stays 0. In
// the first and last case the bound session's service, if there is one, is then marked ready or
// not.
void TepConnectionObject::notifyOnReady(IVorErrorInfo* error, const ACE_CString* serviceInfo,
                                        const ACE_CString* serviceId, VorActionsInfo* actions) {
    const char* scope = "TepConnectionObject::notifyOnReady(...) ";
    // Noted now because error is set to null once the slot has taken it, and the steps after the
    // guarded block still need to know.
    const bool failed = error != nullptr;
    int32_t hr = 0;
    bool tell = true;
    const int32_t caught = TEP_GUARDED([&] {
        if (error) {
            hr = error->getCode();
            LOG4CXX_DEBUG(logger(), scope << " recieved error ='" << error->getName().c_str() << "', hr='" << hr
                                          << "', tepInfo='" << textOf(serviceInfo) << "', Service id='"
                                          << textOf(serviceId) << "', m_tepToRepresent='" << m_tepToRepresent.c_str()
                                          << "'.");
            // The thread's slot keeps the error for the resource manager to read.
            vor::setLastError(error);
            error = nullptr;
            return 0;
        }
        if (!serviceId || serviceId->length() == 0) {
            TEP_ASSERT_FAILED("serviceId != 0 || serviceId->length() != 0");
            LOG4CXX_DEBUG(logger(), scope << "Error serviceId received, serviceId='" << textOf(serviceId)
                                          << "', tepInfo='" << textOf(serviceInfo) << "'. Tep regected to register."
                                          << "', m_tepToRepresent='" << m_tepToRepresent.c_str() << "'.");
            tell = false;
            return 0;
        }
        updateServicePid(*serviceId, serviceInfo);
        VOR_LOG_ALL(logger(), scope << "Retrive servicePid='" << textOf(serviceInfo) << "'.");
        return 0;
    });
    delete error;  // only when the slot did not take it
    if (caught != 0) hr = caught;
    if (!tell) return;

    bool first = false;
    Ref<ISSN> session;
    Ref<IARM> arm;
    {
        Guard guard(m_lock);
        // An answer counts as the first until one without error and with SI_KEEP_ALIVE has set
        // m_ready. Example: a failed answer and then a good one with SI_KEEP_ALIVE both go to
        // onReady; a third with SI_KEEP_ALIVE finds m_ready set and goes to OnServiceIdChange. An
        // answer with another action goes to onReady even then.
        if (!m_ready) {
            first = true;
            if (!failed && actionOf(actions) == SI_KEEP_ALIVE) m_ready = true;
        }
        // Copied under the lock and used after it is released, so the resource manager is not
        // called with m_lock held by this method.
        session = m_bond.session;
        arm = m_arm;
    }
    ACE_CString serviceName;
    if (session) {
        serviceName = session->getServiceName();
        updateServiceReady(serviceName, !failed);
    }
    if (arm) {
        if (!first && actionOf(actions) == SI_KEEP_ALIVE) {
            arm->OnServiceIdChange(hr, Ref<IVorTep>(this));
            notifyArmIfReclaimed(Ref<ISSN>());
        } else {
            arm->onReady(hr, Ref<IVorTep>(this), serviceName, actions);
        }
    }
    LOG4CXX_DEBUG(logger(), " Finished: " << scope << TEP_RESULT(hr) << ", tepInfo='" << textOf(serviceInfo)
                                          << "', Service id='" << textOf(serviceId) << "'.");
}

// Turns the answer for a single service into a call of notifyOnReady. A received error is kept
// even when the answer was cut; one is made only when there is neither an error nor a service id.
// The error is handed over with release(), while the other values are only lent and are freed on
// return.
void TepConnectionObject::AllocateServiceResult(Owned<IVorErrorInfo> error, Owned<ACE_CString> serviceId,
                                                Owned<ACE_CString> serviceInfo, Owned<VorActionsInfo> actions) {
    LOG4CXX_DEBUG(logger(), "TepConnectionObject::AllocateServiceResult() : "
                                << " Got parameters: serviceId='" << textOf(serviceId.get())
                                << ", errorDescription='" << tepServiceAllocationNameOf(error.get()) << "', serviceInfor='"
                                << textOf(serviceInfo.get()) << "'");
    // An answer cut on its way carries nothing to record: it counts as one without a service id.
    if (getState() != 0) serviceId.reset();
    if (!serviceId && !error) error.reset(createServiceIdErrorObject());
    notifyOnReady(error.release(), serviceInfo.get(), serviceId.get(), actions.get());
}

// Records the listed services, then reports the whole answer with a single onReady. A failed
// service does not stop the loop: it is recorded too, but not as ready. The list is also recorded
// when the answer carries an overall error, since only a missing list ends the guarded block
// early.
void TepConnectionObject::GroupAllocateServiceResult(Owned<IVorErrorInfo> error,
                                                     Owned<AllocResultVector> allocResultList,
                                                     Owned<VorActionsInfo> actions) {
    const char* scope = "TepConnectionObject::GroupAllocateServiceResult() : ";
    LOG4CXX_DEBUG(logger(), scope << " Got parameters: errorDescription='" << tepServiceAllocationNameOf(error.get()) << "'");
    // An answer cut on its way: its list cannot be trusted, so none came.
    if (getState() != 0) allocResultList.reset();
    if (!allocResultList && !error) error.reset(createServiceIdErrorObject());
    // Taken before the block releases the error into the thread's slot, which leaves the pointer
    // null.
    const bool overallError = error != nullptr;
    std::unique_ptr<IVorErrorInfo> firstFailure;
    int32_t hr = 0;
    ACE_CString lastName;
    bool listed = true;
    const int32_t caught = TEP_GUARDED([&] {
        if (error) {
            hr = error->getCode();
            LOG4CXX_DEBUG(logger(), scope << " recieved error ='" << error->getName().c_str() << "', hr='" << hr
                                          << "' m_tepToRepresent='" << m_tepToRepresent.c_str() << "'.");
            vor::setLastError(error.release());
        }
        if (!allocResultList) {
            TEP_ASSERT_FAILED("allocResultList != 0");
            LOG4CXX_DEBUG(logger(), scope << "Error serviceId received, allocResultList= 0. Tep regected to register."
                                          << "', m_tepToRepresent='" << m_tepToRepresent.c_str() << "'.");
            listed = false;
            return 0;
        }
        for (size_t i = 0; i < allocResultList->size(); ++i) {
            const AllocResult* element = (*allocResultList)[i];
            if (element == nullptr) continue;
            // A fresh record for each entry: a missing id stays empty, missing info leaves the
            // process id 0, and the ready flag starts as false, so a failed service needs no
            // reset.
            TepServiceBook::Service record;
            if (element->serviceId) record.serviceId = *element->serviceId;
            if (element->info) record.servicePid = toLong(*element->info);
            const ACE_CString name = element->serviceName ? *element->serviceName : ACE_CString();
            if (element->error) {
                hr = element->error->getCode();
                // Without an error of the whole answer, the first service's
                // failure is what the resource manager reads.
                if (!overallError && !firstFailure) firstFailure.reset(orkerrors::copyOf(*element->error));
                LOG4CXX_DEBUG(logger(), scope << " recieved error ='" << element->error->getName().c_str()
                                              << "', hr='" << hr << "' m_tepToRepresent='"
                                              << m_tepToRepresent.c_str() << "'.");
            } else {
                record.service_ready_or_not = true;
            }
            {
                // Locked for each entry, so another thread may look services up while only part of
                // the answer is recorded. A name already known has its record replaced: of two
                // entries with the same name the later one stays.
                Guard guard(m_lock);
                m_services.set(name, record);
            }
            VOR_LOG_ALL(logger(), scope << "Retrive allocResultList.");
            // Only the final entry gives the name: for services a, b and c it is c. It stays empty
            // for an empty list, and when the final entry is null and was skipped above.
            if (i + 1 == allocResultList->size()) lastName = name;
        }
        return 0;
    });
    if (caught != 0) hr = caught;
    // Set only when there was no overall error, so it does not replace the one put into the slot
    // above.
    if (firstFailure) vor::setLastError(firstFailure.release());

    Ref<IARM> arm;
    {
        Guard guard(m_lock);
        // An overall error holds m_ready back, the failure of a single service does not. Example:
        // of two services one failed; with SI_KEEP_ALIVE and no overall error m_ready is still
        // set.
        if (listed && !m_ready && !overallError && actionOf(actions.get()) == SI_KEEP_ALIVE) m_ready = true;
        arm = m_arm;
    }
    if (!listed) {
        // The resource manager stops watching an instance manager once it has
        // asked for its services: unless told, it would hold the slot for good.
        VorActionsInfo noDecision;
        if (arm) arm->onReady(hr, Ref<IVorTep>(this), ACE_CString(), actions ? actions.get() : &noDecision);
        return;
    }
    if (arm) arm->onReady(hr, Ref<IVorTep>(this), lastName, actions.get());
    LOG4CXX_DEBUG(logger(), scope << "Exit.");
}

// Only traces the answer: the service's record in m_services is left as it is.
void TepConnectionObject::DeallocateServiceResult(Owned<IVorErrorInfo> error, Owned<ACE_CString> serviceId) {
    const char* scope = "TepConnectionObject::DeallocateServiceResult() : ";
    LOG4CXX_DEBUG(logger(), scope << " Got parameters: serviceId='" << textOf(serviceId.get())
                                  << ", errorDescription='" << tepServiceAllocationNameOf(error.get()));
    if (error) LOG4CXX_ERROR(logger(), scope << error->getName().c_str());
    if (!error && !serviceId) LOG4CXX_ERROR(logger(), scope << vor::messageText(vor::messageId(tepconn::TEP_ID_EMPTY)).c_str());
}

// Finds the record by service id, whereas updateServiceReady goes by service name. A missing text
// is written as "0", so an earlier process id is replaced by 0 and not kept. An unknown id is only
// traced; no record is added.
void TepConnectionObject::updateServicePid(const ACE_CString& serviceId, const ACE_CString* pid) {
    Guard guard(m_lock);
    if (m_services.setPid(serviceId, pid ? *pid : ACE_CString("0"))) {
        LOG4CXX_DEBUG(logger(), "Exit " << "TepConnectionObject::updateServicePid(...) "
                                        << "service PID updated successfully.");
        return;
    }
    LOG4CXX_DEBUG(logger(), "TepConnectionObject::updateServicePid(...) "
                                << "Can not find ServiceInfo object for serviceId='" << serviceId.c_str()
                                << "', m_tepToRepresent='" << m_tepToRepresent.c_str() << "'.");
}

void TepConnectionObject::updateServiceReady(const ACE_CString& serviceName, bool ready) {
    Guard guard(m_lock);
    if (!m_services.setReady(serviceName, ready)) {
        LOG4CXX_DEBUG(logger(), "TepConnectionObject::updateServiceReady(...) "
                                    << "Can not find ServiceInfo object for serviceName='" << serviceName.c_str()
                                    << "', m_tepToRepresent='" << m_tepToRepresent.c_str() << "'.");
        return;
    }
    LOG4CXX_DEBUG(logger(), "Exit " << "TepConnectionObject::updateServiceReady(...) "
                                    << "service_ready_or_not updated successfully with the value: " << (ready ? 1 : 0));
}

ACE_CString TepConnectionObject::getServiceId(const ACE_CString& serviceName) {
    Guard guard(m_lock);
    return serviceIdLocked(serviceName);
}

// The reference may point into m_services, so it holds only while the caller keeps m_lock: a later
// set can overwrite or move the record. getServiceId makes its copy before its guard ends.
const ACE_CString& TepConnectionObject::serviceIdLocked(const ACE_CString& serviceName) {
    if (const TepServiceBook::Service* service = m_services.find(serviceName)) return service->serviceId;
    LOG4CXX_DEBUG(logger(), "TepConnectionObject::getServiceId() : "
                                << "Can not find ServiceInfo object for serviceName='" << serviceName.c_str()
                                << "', m_tepToRepresent='" << m_tepToRepresent.c_str() << "'.");
    // Static, so that the reference returned for an unknown name outlives the call.
    static const ACE_CString none;
    return none;
}

// 0 stands both for an unknown name and for a service whose answer carried no process id.
int32_t TepConnectionObject::getServicePid(const ACE_CString& serviceName) {
    Guard guard(m_lock);
    if (const TepServiceBook::Service* service = m_services.find(serviceName)) return service->servicePid;
    LOG4CXX_DEBUG(logger(), "TepConnectionObject::getServicePid()" << ": service name <" << serviceName.c_str()
                                                                    << "> not found.");
    return 0;
}

bool TepConnectionObject::isServiceReady(const ACE_CString& serviceName) {
    bool ready = false;
    {
        Guard guard(m_lock);
        if (const TepServiceBook::Service* service = m_services.find(serviceName))
            ready = service->service_ready_or_not;
        else
            LOG4CXX_DEBUG(logger(), "TepConnectionObject::isServiceReady()" << ": service name <"
                                                                             << serviceName.c_str() << "> not found.");
    }
    LOG4CXX_DEBUG(logger(), "Finished " << "TepConnectionObject::isServiceReady()" << " with Service is"
                                        << (ready ? "" : " not") << " ready.");
    return ready;
}

// Both results are reset first, so without a session the caller gets an empty id and 0. The lock
// is held across the session's name and both lookups, so that the id and the process id come from
// the same record.
void TepConnectionObject::boundService(ACE_CString& serviceId, int32_t& servicePid) {
    Guard guard(m_lock);
    serviceId = ACE_CString();
    servicePid = 0;
    if (!m_bond.session) return;
    const ACE_CString name = m_bond.session->getServiceName();
    serviceId = getServiceId(name);
    servicePid = getServicePid(name);
}
