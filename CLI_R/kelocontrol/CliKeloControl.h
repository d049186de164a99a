#ifndef CLI_R_KELOCONTROL_CLIKELOCONTROL_H
#define CLI_R_KELOCONTROL_CLIKELOCONTROL_H

#include "CLI_R/common/CliBase.h"
#include "CLI_R/common/CliCommand.h"
#include "CLI_R/common/ICliImpl.h"

#include <memory>

// kelocontrol: chooses the sub-command from the object word and the action
// word ("app enable", "session kill", ...) and runs its calls.
class CliKeloControl : public CliBase {
public:
    CliKeloControl(int argc, char** argv);
    void getUserInput() override;
    void execute() override;
    // The message catalogue stays loaded until the process ends.
    int cleanup() override { return 0; }

private:
    std::unique_ptr<ICliImpl> impl_;
};

#endif
