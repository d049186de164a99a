#include "CLI_R/kelologon/CliKeloLogon.h"

#include "CLI_R/common/CliCmdLine.h"
#include "CLI_R/common/CliErrors.h"
#include "CLI_R/common/CliLoginManager.h"
#include "CLI_R/common/CliProcess.h"
#include "CLI_R/common/CliSoapProxy.h"
#include "CLI_R/common/CliUtil.h"
#include "common/memory/VorData.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <cstdlib>
#include <iostream>
#include <memory>

namespace {

const char UNIT[] = "CliKeloLogon.cpp";
const int32_t BAD_TTL = 50114;
const int32_t LOGGED_ON = 50899;
const char DEFAULT_TTL[] = "480";
const size_t MAX_OPERANDS = 3;
// The security library's "cannot be set, read or saved".
const int32_t CREDENTIAL_NOT_SAVED = 90010;

// Whether the environment names where the default security plug-in keeps
// its credential cache (ANKCC_FILE, else TEMP or XDG_RUNTIME_DIR, as the
// plug-in chooses); with none of them it keeps no cache.
bool cacheLocationSet() {
    for (const char* name : {"ANKCC_FILE", "TEMP", "XDG_RUNTIME_DIR"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

VOR_LOGGER(implLogger, "CLI.kelologon.CliKeloLogonImpl")

// One to ten digits, at most 4294967295 and at least 1; leading zeros are kept.
bool isValidTtl(const std::string& text) {
    if (text.empty() || text.size() > 10) return false;
    if (text.find_first_not_of("0123456789") != std::string::npos) return false;
    if (text.size() == 10 && text > "4294967295") return false;
    return text.find_first_not_of('0') != std::string::npos;
}

}  // namespace

CliKeloLogonImpl::CliKeloLogonImpl() {
    usage_.flagLetters = "hVf";
    usage_.valueLetters = "tux";
    usage_.usageId = 50867;
    usage_.usageText = "Usage: kelologon [-h|-V]\n       kelologon [-t time to live] [-u user_name] [-x password]\n";
}

void CliKeloLogonImpl::getUserInput(CliCmdLine& cmdLine) {
    LOG4CXX_DEBUG(implLogger(), "CLIKeloLogonImpl::getUserInput Entered.");
    if (cmdLine.getOperands().size() > MAX_OPERANDS) cli::raiseUsage(cli::SURPLUS_OPERAND, UNIT, __LINE__, {}, usage_);
    credentialTtl_ = DEFAULT_TTL;
    std::string ttl;
    if (cmdLine.getOptionValue('t', ttl)) {
        if (!isValidTtl(ttl)) cli::raiseUsage(BAD_TTL, UNIT, __LINE__, {ttl.c_str()}, usage_);
        credentialTtl_ = ttl;
    }
    cmdLine.getOptionValue('u', userName_);
    cmdLine.getOptionValue('x', password_);
    CliLoginManager* login = CliLoginManager::instance();
    LOG4CXX_DEBUG(implLogger(), "CLIKeloLogonImpl::getUserInput time to live <" << credentialTtl_ << ">");
    login->setCredentialTtl(credentialTtl_);
    login->setUserName(userName_);
    login->setPassword(password_);
    checkUsage(cmdLine);
}

int CliKeloLogonImpl::executeSubCmd(CliSoapProxy& proxy) {
    LOG4CXX_DEBUG(implLogger(), "CLIKeloLogonImpl::executeSubCmd Entered.");
    kelo__lumAuthenticateResponse response{};
    const int result = soap_call_kelo__lumAuthenticate(proxy.soap(), proxy.getEndpoint().c_str(), "", &response);
    if (result != SOAP_OK) {
        proxy.processAnswerCredential();
        return result;
    }
    const SOAP_ENV__Header* header = proxy.soap()->header;
    // The security library's answer: the credential to keep (saved by the
    // client's step), or a bare acceptance when none was asked for.
    const std::string credential =
        header && header->wsse__Security ? header->wsse__Security->credential : std::string();
    if (!credential.empty() && CliLoginManager::instance()->logon(VorData(credential.data(), credential.size())) < 0) {
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        int status = 1;
        if (error) {
            const int32_t id = error->getCode() & 0xffffff;
            if (id == CREDENTIAL_NOT_SAVED && !cacheLocationSet())
                std::cerr << "The credential could not be saved: no credential cache location is set. Set ANKCC_FILE "
                             "to a file of your own (or TEMP or XDG_RUNTIME_DIR to a folder of your own)."
                          << std::endl;
            else
                std::cerr << CliUtil::formatMessage(id, error->getArguments(), "") << std::endl;
            status = id;
        }
        // An unusable or unsaved credential is no log-on: the run must not
        // end with status 0, and only 8 bits of the status reach the caller.
        if ((status & 0xff) == 0) status = 1;
        cli::endProcess(status);
    }
    std::cout << CliUtil::getMessage(LOGGED_ON, "ERROR") << std::endl;
    return 0;
}

CliKeloLogon::CliKeloLogon(int argc, char** argv) : CliBase(argc, argv, "kelologon"), impl_(new CliKeloLogonImpl()) {
    usageSpec_ = impl_->getUsageSpec();
}

void CliKeloLogon::getUserInput() {
    LOG4CXX_DEBUG(log4cxx::Logger::getLogger("CLI.kelologon.CliKeloLogon"), "CLIKeloLogon::getUserInput Entered.");
    takeUserInput(*impl_);
}

void CliKeloLogon::execute() { runCommand(*impl_); }
