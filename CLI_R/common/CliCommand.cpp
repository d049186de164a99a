#include "CliCommand.h"

#include "CliConnectManager.h"
#include "CliMgr.h"
#include "ICliImpl.h"

CliCommand::CliCommand(ICliImpl* impl) : impl_(impl) {}

CliCommand::~CliCommand() = default;

void CliCommand::execute() {
    mgr_.reset(new CliMgr(this, CliConnectManager::instance()->endpoint()));
    mgr_->run();
}

int CliCommand::executeSubCmd(CliSoapProxy& proxy) { return impl_->executeSubCmd(proxy); }
