#ifndef CLI_R_KELOVIEW_CLIKELOVIEW_H
#define CLI_R_KELOVIEW_CLIKELOVIEW_H

#include "CLI_R/common/CliBase.h"
#include "CLI_R/common/CliCommand.h"
#include "CLI_R/common/ICliImpl.h"

#include <memory>

// keloview: chooses the sub-command (app, session, task) from the first
// operand and runs its one view call.
class CliKeloView : public CliBase {
public:
    CliKeloView(int argc, char** argv);
    void getUserInput() override;
    void execute() override;
    // The message catalogue stays loaded until the process ends.
    int cleanup() override { return 0; }

private:
    std::unique_ptr<ICliImpl> impl_;
};

#endif
