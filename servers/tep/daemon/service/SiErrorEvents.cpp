#include "servers/tep/daemon/service/SiErrorEvents.h"

#include "common/events/EventNotification.h"
#include "base/KeloI18n.h"
#include "servers/tep/daemon/settings/ServiceProperty.h"
#include "servers/tep/daemon/settings/TepEnvironment.h"

#include <string>

namespace tep {

namespace {

ACE_CString siErrorDecimal(int64_t number) { return ACE_CString(std::to_string(number).c_str()); }

// Which of the table's columns the method falls in.
enum class Column { Short, SessionEnter, Invoke, None };

Column columnOf(ServiceMethod method) {
    switch (method) {
    case METHOD_REGISTER:
    case METHOD_CREATE_SERVICE:
    case METHOD_SESSION_LEAVE:
        return Column::Short;
    case METHOD_SESSION_ENTER:
        return Column::SessionEnter;
    case METHOD_INVOKE:
        return Column::Invoke;
    default:
        return Column::None;
    }
}

}  // namespace

int32_t siEventCode(SiOutcome outcome, ServiceMethod method) {
    // Per outcome: register/createService/sessionLeave, sessionEnter, invoke.
    static const int32_t codes[][3] = {
        {75046, 75045, 75044},  // time-out
        {75052, 75051, 75050},  // failure exception
        {75055, 75054, 75053},  // fatal exception
        {75043, 75042, 75041},  // return
        {75049, 75048, 75047},  // exit
    };
    const Column column = columnOf(method);
    if (column == Column::None) return 0;
    // A register's exception or return has no event of its own.
    if (method == METHOD_REGISTER && outcome != SiOutcome::Timeout && outcome != SiOutcome::Exit) return 0;
    return codes[static_cast<int>(outcome)][static_cast<int>(column)];
}

void raiseCatalogueEvent(int32_t code, const vor::ArgList& arguments) {
    const ACE_CString message = vor::formatMessageArgs(code, arguments);
    vor::EventNotificationSingleton::instance()->raiseEvent(code, message);
}

int32_t raiseSiEvent(SiOutcome outcome, ServiceMethod method, const ServiceProperty& property,
                     const SiEventFacts& facts) {
    const int32_t code = siEventCode(outcome, method);
    if (code == 0) return 0;
    ACE_CString host = property.getHostName();
    if (host.length() == 0) host = TepEnvironment::instance().getHostName();
    vor::ArgList arguments{property.getApplicationName(), actionToText(facts.onSI), siErrorDecimal(facts.processId),
                           property.getServiceName(),     serviceMethodToText(method), host};
    // An exit carries no number; its place stays empty where later arguments follow.
    arguments.push_back(outcome == SiOutcome::Exit ? ACE_CString() : siErrorDecimal(facts.number));
    const Column column = columnOf(method);
    if (column == Column::SessionEnter || column == Column::Invoke) {
        arguments.push_back(resultToText(facts.onWorkload));
        arguments.push_back(siErrorDecimal(facts.sessionId));
    }
    if (column == Column::Invoke) arguments.push_back(siErrorDecimal(facts.taskId));
    if (outcome == SiOutcome::Exit && column == Column::Short) arguments.pop_back();
    raiseCatalogueEvent(code, arguments);
    return code;
}

}  // namespace tep
