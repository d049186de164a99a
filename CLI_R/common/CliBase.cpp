/*
 * Takes one tool from main to its exit status. runTool makes the command object and calls run,
 * which parses the line, sets up the log-on, resolves the endpoint, executes and cleans up. A
 * tool's overridden hooks fill in the reading of input and the call itself. Errors raised inside
 * parse end the process there with the usage, while later ones travel as exceptions to runTool,
 * which prints them through reportFailure. The usage specification is shared state: takeSubcommand
 * replaces it with the sub-command's, and later checks use that one.
 */
#include "CLI_R/common/CliBase.h"

#include "CLI_R/common/CliCommand.h"
#include "CLI_R/common/CliImplRegistry.h"
#include "CLI_R/common/ICliImpl.h"

#include "CLI_R/common/CliConfigManager.h"
#include "CLI_R/common/CliConnectManager.h"
#include "CLI_R/common/CliErrors.h"
#include "CLI_R/common/CliLoginManager.h"
#include "CLI_R/common/CliProcess.h"
#include "CLI_R/common/CliUtil.h"

#include "base/KeloI18n.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/basicconfigurator.h>
#include <log4cxx/helpers/loglog.h>
#include <log4cxx/logger.h>
#include <log4cxx/propertyconfigurator.h>
#include <log4cxx/xml/domconfigurator.h>

#include <iostream>
#include <stdexcept>

namespace {

const char CLI_BASE_UNIT[] = "CliBase.cpp";
const long WATCH_INTERVAL_MS = 10000;
// Both codes have the top bit set, so they are negative as int32_t, which is how runTool
// recognises a failure. Their low 24 bits become the status: 0x81000001 gives 1, and 0xc0000000
// gives 0, which runTool raises to 1.
const int32_t STANDARD_EXCEPTION = static_cast<int32_t>(0x81000001u);
const int32_t UNKNOWN_EXCEPTION = static_cast<int32_t>(0xc0000000u);

VOR_LOGGER(cliBaseLogger, "CLI.Common.CliBase")

bool endsWith(const std::string& text, const std::string& end) {
    // The size test must come first: with a shorter text the unsigned subtraction would wrap and
    // compare would throw.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// "Code[S<id>]: <location> <detail> <name> <text>"
std::string errorLine(const IVorErrorInfo& error) {
    // The low 24 bits are the catalogue id, without the component: 0x8700c383 gives 50051.
    const int32_t id = error.getCode() & 0xffffff;
    return "Code[S" + std::to_string(id) + "]: " + error.getLocation().c_str() + " " + error.getDetail().c_str() +
           " " + error.getName().c_str() + " " + CliUtil::formatMessage(id, error.getArguments(), "");
}

}  // namespace

CliBase::CliBase(int argc, char** argv, const std::string& toolName)
    : argv_(argv), argc_(argc), toolName_(toolName) {
    log4cxx::BasicConfigurator::configure();
    // Without the tools' logging file nothing is logged: the libraries' own
    // lines (the orchestration library's, for one) stay off the terminal.
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    // Without a catalogue every message falls back to its built-in text.
    CliConfigManager::instance()->init();
}

CliBase::~CliBase() = default;

int CliBase::run(bool useSavedCredential) {
    parse();
    // Needs parse to have run, because the name and password from -u and -x decide whether the
    // saved credential is used.
    if (CliLoginManager::instance()->initialize(useSavedCredential) < 0) {
        IVorErrorInfo* error = vor::takeLastError();
        if (error && cliBaseLogger()->isWarnEnabled()) LOG4CXX_WARN(cliBaseLogger(), errorLine(*error));
        vor::rethrowError(error);
    }
    // The manager's own string is passed by reference, so the endpoint found here is the one
    // CliCommand::execute reads later.
    CliConnectManager::instance()->init(CliConnectManager::instance()->endpoint());
    execute();
    return cleanup();
}

void CliBase::parse() {
    LOG4CXX_DEBUG(cliBaseLogger(), "CliBase::parse Entered.");
    const int32_t code = vor::runGuarded(CLI_BASE_UNIT, __LINE__, [&]() -> int32_t {
        cmdLine_.parse(argc_, argv_, usageSpec_);
        // Comes after the split of the line, since -Z can name the logging file, and before the
        // dump, which would otherwise go to a root logger that is still off.
        initLogging();
        cmdLine_.dumpParseResult();
        getLogonInput();
        getUserInput();
        // Stays last because getUserInput may have exchanged the usage through takeSubcommand; the
        // line is then held against the sub-command's letters.
        cmdLine_.sanityCheck(usageSpec_);
        return 0;
    });
    LOG4CXX_DEBUG(cliBaseLogger(), "CliBase::parse hr: <" << code << "> sev: <" << (code < 0 ? 1 : 0) << "> code: <"
                                                   << (code & 0xffffff) << ">");
    if (code < 0) reportParseFailure();
}

void CliBase::initLogging() {
    std::string file = "cli.log4j.properties";
    // The default name survives when -Z is absent or has no value, as getOptionValue then leaves
    // the string alone.
    cmdLine_.getOptionValue('Z', file);
    if (file.empty()) return;
    // A missing file is no error of the tool's: nothing on standard error.
    log4cxx::helpers::LogLog::setQuietMode(true);
    // Only the ending chooses the format, and case counts: "log.xml" is read as XML, "log.XML" as
    // properties. The file is checked for changes every 10 seconds.
    if (endsWith(file, "xml"))
        log4cxx::xml::DOMConfigurator::configureAndWatch(file, WATCH_INTERVAL_MS);
    else
        log4cxx::PropertyConfigurator::configureAndWatch(file, WATCH_INTERVAL_MS);
}

void CliBase::getLogonInput() {
    readLogonOptions();
    preUserInput();
}

void CliBase::readLogonOptions() {
    std::string value;
    if (cmdLine_.getOptionValue('u', value) && !value.empty()) CliLoginManager::instance()->setUserName(value);
    // Without this a bare -x would pass the user name on as the password, because getOptionValue
    // returns true but leaves the string unchanged for an option without a value.
    value.clear();
    if (cmdLine_.getOptionValue('x', value) && !value.empty()) CliLoginManager::instance()->setPassword(value);
}

// The empty hooks here are for a tool to override. preUserInput and getUserInput run inside parse,
// so their errors are reported with the usage; execute runs after the log-on and the endpoint are
// ready.
void CliBase::preUserInput() {}

void CliBase::getUserInput() {}

void CliBase::execute() {}

void CliBase::takeUserInput(ICliImpl& impl) {
    // The check comes first so that the implementation sees only letters its usage allows; -h or
    // -V ends the process here.
    cmdLine_.sanityCheck(usageSpec_);
    impl.getUserInput(cmdLine_);
}

ICliImpl* CliBase::takeSubcommand(const char* unit,
                                  const std::function<std::string(const std::vector<std::string>&)>& keyOf,
                                  bool namesFirstOperand) {
    const int32_t noSubcommand = 50085;
    const int32_t unknownSubcommand = 50084;
    const std::vector<std::string>& operands = cmdLine_.getOperands();
    if (operands.empty()) {
        // Lets a lone -h or -V be answered, and a bad option be named, before the missing
        // sub-command is refused.
        cmdLine_.sanityCheck(usageSpec_);
        cli::raiseUsage(noSubcommand, unit, __LINE__, {}, usageSpec_);
    }
    // One operand with -h passes on purpose: "create -h" goes on to print the usage of create,
    // once that has been installed below.
    if (operands.size() >= 2 && cmdLine_.hasFlag('h'))
        cli::raiseUsage(cli::SURPLUS_OPERAND, unit, __LINE__, {}, usageSpec_);
    const std::string key = keyOf(operands);
    // Held by a unique_ptr because the steps below can throw; ownership goes to the caller only
    // after the input has been taken.
    std::unique_ptr<ICliImpl> made(CliImplRegistry::instance().create(key));
    if (!made)
        cli::raiseUsage(unknownSubcommand, unit, __LINE__, {namesFirstOperand ? operands.front().c_str() : key.c_str()},
                        usageSpec_);
    // Must precede takeUserInput, or the sub-command's own options would be checked against the
    // tool's general usage.
    usageSpec_ = made->getUsageSpec();
    takeUserInput(*made);
    return made.release();
}

void CliBase::runCommand(ICliImpl& impl) {
    // The command lives only for this call and does not own the implementation, which must outlive
    // it.
    CliCommand command(&impl);
    command.execute();
}

int CliBase::cleanup() {
    if (KeloI18n::instance()->cleanup() < 0) vor::rethrowError(vor::takeLastError());
    return 0;
}

void CliBase::reportParseFailure() {
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (!error) cli::endProcess(1);
    const vor::ArgList& arguments = error->getArguments();
    std::cerr << CliUtil::formatMessage(error->getCode() & 0xffffff, arguments, "Parse failed.") << std::endl;
    // raiseUsage puts the usage id and text last, so they are found from the end whatever comes
    // before. An unknown -q gives three arguments: the letter at 0, the id at 1, the text at 2.
    if (arguments.size() >= 2) {
        const std::string usageId = arguments[arguments.size() - 2].c_str();
        const std::string usageText = arguments[arguments.size() - 1].c_str();
        std::cout << CliUtil::getMessageByKey(usageId, usageText) << std::endl;
    } else {
        std::cerr << CliUtil::getMessage(cli::INTERNAL_USAGE_ERROR, "Internal usage error.") << std::endl;
    }
    cli::endProcess(1);
}

int CliBase::reportFailure() {
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    // A negative code without a stored error still has to yield a nonzero status, though there is
    // no message to print.
    if (!error) return 1;
    std::cerr << CliUtil::formatMessage(error->getCode() & 0xffffff, error->getArguments(), "Failed.") << std::endl;
    return error->getCode() & 0xffffff;
}

int cli::runTool(const std::function<std::unique_ptr<CliBase>()>& makeCommand, bool useSavedCredential) {
    int32_t code = 0;
    try {
        std::unique_ptr<CliBase> command = makeCommand();
        // Failure is signalled by throwing: the value run returns does not enter the exit status.
        command->run(useSavedCredential);
    } catch (VorException* e) {
        // These exceptions are thrown as pointers, so they need a handler of their own; storing
        // the error lets reportFailure find it below.
        code = vor::storeCaught(e);
    } catch (const std::exception& e) {
        code = STANDARD_EXCEPTION;
        vor::setLastError(new VorErrorInfo(code, vor::location("main.cpp", __LINE__), "", e.what(), {}));
    } catch (...) {
        code = UNKNOWN_EXCEPTION;
        vor::setLastError(new VorErrorInfo(code, vor::location("main.cpp", __LINE__), "", "", {}));
    }
    int status = 0;
    if (code < 0) {
        // Id 50134 reaches the caller as 214, its low 8 bits; an id such as 50176 would reach it
        // as 0.
        status = CliBase::reportFailure();
        // Only 8 bits of the status reach the caller: a failure must not read as success.
        if ((status & 0xff) == 0) status = 1;
    }
    std::cout.flush();
    stopLogging();
    return status;
}
