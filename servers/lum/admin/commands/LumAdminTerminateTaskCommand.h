#ifndef SERVERS_LUM_LUMADMINTERMINATETASKCOMMAND_H
#define SERVERS_LUM_LUMADMINTERMINATETASKCOMMAND_H

#include "AdminTaskControlCommand.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// kelo:lumTerminateTask: asks the application's session manager to
// terminate tasks of one session. The answer holds one item per task the
// manager reported on (a failed one prefixed with the failed-string of that
// task); the audit has one record per task, or one for the whole request
// when the command failed.
class LumAdminTerminateTaskCommand : public AdminTaskControlCommand {
public:
    using AdminTaskControlCommand::AdminTaskControlCommand;

    int32_t callOrk(const ACE_CString& clientId) override;
    // Keeps a copy of the manager's results and builds the answer text.
    int32_t onOkResp(const ACE_CString& clientId, const ACE_CString& orkId, int32_t count,
                     const void* answer) override;
    int32_t resp(const ACE_CString& clientId) override;
    int32_t audit() override;
    int32_t getCmdFailedString(ACE_CString& text) override;

    // One task's result as the manager reported it.
    struct Result {
        uint32_t taskId;
        bool terminated;
        ACE_CString message;
    };
    // The answer text of the results: per result "<item>", LF, TAB,
    // "<taskTerminateResult>", the escaped line, "</taskTerminateResult>", LF,
    // "</item>"; a failed result's line starts with failedPrefix(task id).
    static ACE_CString resultText(const std::vector<Result>& results,
                                  const std::function<ACE_CString(uint32_t)>& failedPrefix);

private:
    // "<app>:<session>:<task ids joined by ','>", or one task's.
    ACE_CString target() const;
    ACE_CString target(uint32_t taskId) const;

    ACE_CString m_resultText;
    std::unique_ptr<std::vector<Result>> m_taskTerminateResultList;
};

#endif
