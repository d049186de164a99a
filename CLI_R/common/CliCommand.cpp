/*
 * Joins an implementation object to the manager that makes the call: execute starts the manager,
 * whose callback is passed on to the implementation.
 */
#include "CLI_R/common/CliCommand.h"

#include "CLI_R/common/CliConnectManager.h"
#include "CLI_R/common/CliMgr.h"
#include "CLI_R/common/ICliImpl.h"

CliCommand::CliCommand(ICliImpl* impl) : impl_(impl) {}

// Defined here because destroying the unique_ptr needs the complete CliMgr type.
CliCommand::~CliCommand() = default;

void CliCommand::execute() {
    mgr_.reset(new CliMgr(this, CliConnectManager::instance()->endpoint()));
    mgr_->run();
}

int CliCommand::executeSubCmd(CliSoapProxy& proxy) { return impl_->executeSubCmd(proxy); }
