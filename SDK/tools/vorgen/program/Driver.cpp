#include "SDK/tools/vorgen/program/Driver.h"

#include "SDK/tools/vorgen/VorgenClient.h"
#include "SDK/tools/vorgen/ClientDefinition.h"
#include "SDK/tools/vorgen/DefinitionParser.h"
#include "common/logging/ErrorLog.h"
#include "SDK/tools/vorgen/program/FileOutput.h"
#include "base/KeloI18n.h"
#include "SDK/tools/vorgen/VorgenMessage.h"
#include "SDK/tools/vorgen/MessageDefinition.h"
#include "SDK/tools/vorgen/RunScript.h"
#include "SDK/tools/vorgen/RunScriptDefinition.h"
#include "SDK/tools/vorgen/Service.h"
#include "SDK/tools/vorgen/ServiceDefinition.h"
#include "SDK/tools/vorgen/TypeTable.h"
#include "base/VorException.h"
#include "SDK/tools/vorgen/VorFormattedStringBuilder.h"
#include "common/xml/VorXmlUtil.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace vorgen {

namespace {

VOR_LOGGER(toolLogger, "kelo.tools.vorgen")

// Keeps whatever is being thrown as the thread's last error, with the location
// "main:<line>" for errors that carry none of their own.
void storeCurrentError(long line) {
    ACE_CString where = ACE_CString("main:") + std::to_string(line).c_str();
    try {
        throw;
    } catch (VorException* e) {
        vor::storeCaught(e);
    } catch (const std::exception& e) {
        vor::storeCaught(e, where);
    } catch (...) {
        vor::storeCaughtUnknown(where);
    }
}

// The console and log report of an error that ended one target.
void reportTargetError(const ACE_CString& className, long line) {
    storeCurrentError(line);
    IVorErrorInfo* error = vor::takeLastError();
    if (!error) return;
    int32_t code = error->getCode();
    vor::setLastError(error);
    if (code >= 0) return;
    vor::logLastError(toolLogger(), log4cxx::Level::getWarn());
    error = vor::takeLastError();
    std::fprintf(stderr, "  .ERROR: while generating class \"%s\"", className.c_str());
    ACE_CString text = vor::formatMessageArgs(code & 0xFFFFFF, error->getArguments());
    std::printf(" (%s)\n", text.length() > 0 ? text.c_str() : "No further deatails available.");
    std::fflush(stdout);
    vor::setLastError(error);
}

struct Kind {
    const char* reportLine;
    long errorLine;
};

const Kind MESSAGE_KIND = {"  .Message class \"%s\" generated to file \"%s\" ... (%ld bytes written).\n", 561};
const Kind CLIENT_KIND = {"  .Client class \"%s\" generated to file \"%s\" ... (%ld bytes written).\n", 635};
const Kind SERVICE_KIND = {"  .Service class \"%s\" generated to file \"%s\" ... (%ld bytes written).\n", 702};
const Kind SCRIPT_KIND = {"  .Script for class \"%s\" generated to file \"%s\" ... (%ld bytes written).\n", 784};

// Unix scripts are made runnable; every other file is plain (both less the umask).
mode_t modeFor(const ACE_CString& fileName) {
    size_t length = fileName.length();
    return length >= 3 && fileName.substr(length - 3) == ".sh" ? 0777 : 0666;
}

template <class Generator>
void generateTargets(DefinitionBase& definition, Generator& generator, int fileCount, const Kind& kind) {
    int language = 0;
    ACE_CString location;
    while (definition.getNextTarget(language, location)) {
        try {
            for (int index = 0; index < fileCount; ++index) {
                VorFormattedStringBuilder builder(true);
                builder.reserve(1024);
                generator.generate(language, index, builder);
                ACE_CString fileName = generator.getFileName(language, index);
                ACE_CString path = location.length() > 0 ? location + "/" + fileName : fileName;
                long count = writeGeneratedFile(location, path, builder, modeFor(fileName));
                if (count != 0) std::printf(kind.reportLine, definition.getName().c_str(), path.c_str(), count);
                std::fflush(stdout);
            }
        } catch (...) {
            reportTargetError(definition.getName(), kind.errorLine);
        }
    }
}

void processMessage(MessageDefinition& definition, bool cppVersionField) {
    Message message(definition.getName());
    ACE_CString name, type, comment, className;
    while (definition.getNextMember(name, type, comment, className)) message.addMember(name, type, "", comment, className);
    message.setNativeSerialization(definition.isNativeSerialization() ? 1 : 0);
    message.setNamespace(definition.getNamespace());
    if (definition.isAutoVersioning()) message.setVersion(definition.getVersion());
    message.setCppVersionField(cppVersionField);
    generateTargets(definition, message, 1, MESSAGE_KIND);
}

void processClient(ClientDefinition& definition) {
    Client client(definition.getName());
    client.setApplication(definition.getApplication());
    client.setAsync(definition.isAsync());
    client.setNamespace(definition.getNamespace());
    generateTargets(definition, client, client.getFileCount(), CLIENT_KIND);
}

void processService(ServiceDefinition& definition) {
    Service service(definition.getName());
    service.setNamespace(definition.getNamespace());
    generateTargets(definition, service, service.getFileCount(), SERVICE_KIND);
}

void processRunScript(RunScriptDefinition& definition) {
    RunScript script(definition.getName());
    definition.resetDependencies();
    ACE_CString dependency;
    while (definition.getNextDependency(dependency)) script.addDependency(dependency);
    script.setRunOptions(definition.getRunOptions());
    script.setRedirection(definition.isRedirection());
    script.setNamespace(definition.getNamespace());
    generateTargets(definition, script, script.getFileCount(), SCRIPT_KIND);
}

bool isDefinitionReadable(const ACE_CString& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// Fills the definition file's time-stamp placeholder with the seconds since 1970.
void rewriteDefinitionFile(const ACE_CString& path) {
    std::string text;
    readWholeFile(path, text);
    PlaceholderTable table{{"@@VORGEN_TIMESTAMP@@", std::to_string(static_cast<long long>(std::time(nullptr)))}};
    VorFormattedStringBuilder builder(true);
    builder.reserve(1024);
    replacePlaceholders(table, text, builder);
    writeGeneratedFile("", path, builder);
}

int generateAll(const CommandLineOptions& options) {
    ACE_CString path = options.value("d").c_str();
    bool remove = options.has("r");
    bool rewrite = options.has("u");
    if (!isDefinitionReadable(path)) {
        std::fprintf(stderr, "  .ERROR: Invalid defintion file \"%s\".\n", path.c_str());
        return -1;
    }
    std::printf("Parsing definition file \"%s\" \n", path.c_str());
    std::fflush(stdout);
    DefinitionParser parser(path);
    parser.parse();
    while (IDefinition* definition = parser.next()) {
        switch (definition->getType()) {
        case DEFINITION_MESSAGE:
            processMessage(static_cast<MessageDefinition&>(*definition), options.has("cppversion"));
            break;
        case DEFINITION_CLIENT: processClient(static_cast<ClientDefinition&>(*definition)); break;
        case DEFINITION_SERVICE: processService(static_cast<ServiceDefinition&>(*definition)); break;
        case DEFINITION_RUNSCRIPT: processRunScript(static_cast<RunScriptDefinition&>(*definition)); break;
        default: break;
        }
    }
    if (rewrite) rewriteDefinitionFile(path);
    if (remove) {
        try {
            deleteDefinitionFile(path);
        } catch (...) {
            storeCurrentError(833);
            vor::logLastError(toolLogger(), log4cxx::Level::getWarn());
        }
    }
    return 0;
}

}  // namespace

int processDefinitionFile(const CommandLineOptions& options) {
    try {
        buildTypeTable();
        VorXmlUtil::initialize();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "  .ERROR: %s\n", e.what());
        return -1;
    } catch (...) {
        std::fprintf(stderr, "  .ERROR: %s\n", "the type table or the XML library could not be set up");
        return -1;
    }
    try {
        return generateAll(options);
    } catch (...) {
        storeCurrentError(449);
        vor::logLastError(toolLogger(), log4cxx::Level::getWarn());
        return -1;
    }
}

}  // namespace vorgen
