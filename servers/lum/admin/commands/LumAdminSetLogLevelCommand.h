#ifndef SERVERS_LUM_LUMADMINSETLOGLEVELCOMMAND_H
#define SERVERS_LUM_LUMADMINSETLOGLEVELCOMMAND_H

#include "servers/lum/admin/commands/LumAdminCommand.h"

#include <cstdint>

// kelo:lumSetLogLevel: the level of the director's own loggers (names
// beginning with "lum"; "lum_all" for every one and the root), or of the
// loggers an application's session manager handles, which are remembered
// on its connection and sent to it. Writes no audit record.
class LumAdminSetLogLevelCommand : public LumAdminCommand {
public:
    // The logger name is taken in lower case.
    LumAdminSetLogLevelCommand(struct soap* context, const AdminManagers& managers, const ACE_CString& appName,
                               const ACE_CString& loggerName, int32_t level);

    // Kind 11 for a director logger; otherwise 25238 without an application
    // name, then kind 7 on the application's consumer.
    int32_t checkPermission() override;
    // 25316 for an unknown logger name, 25317 for an unknown level; for an
    // application's logger its state checks and the level remembered.
    int32_t execute(const ACE_CString& clientId) override;
    // The level to a connected session manager.
    int32_t callOrk(const ACE_CString& clientId) override;
    // Sets the director's matching loggers and answers.
    int32_t resp(const ACE_CString& clientId) override;
    int32_t getCmdFailedString(ACE_CString& text) override;

    // The director's loggers: "lum_all" sets every one and the root (the
    // audit logger keeps its level while it writes its records); otherwise
    // those whose lower-cased name begins with the given name.
    static void setDirectorLevels(const ACE_CString& loggerName, int32_t level);

private:
    bool isDirectorLogger() const;

    ACE_CString m_loggerName;
    int32_t m_level;
    Ref<IApplication> m_application;
};

#endif
