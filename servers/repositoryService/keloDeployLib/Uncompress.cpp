#include "servers/repositoryService/keloDeployLib/Uncompress.h"

#include "servers/repositoryService/keloDeployLib/DeployMessages.h"
#include "servers/repositoryService/keloDeployLib/RunTask.h"
#include "common/logging/VorTraceDebugger.h"
#include "servers/repositoryService/keloDeployLib/deployutils.h"
#include "base/VorLogger.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace deployment {

namespace {

struct ArchiveStep {
    const char* suffix;
    const char* command;
    const char* nextSuffix;  // null: the step unpacks the final contents
};

// Tried in this order: ".tar.gz" before ".gz", ".tar.zip" before ".zip".
const ArchiveStep STEPS[] = {
    {".tar.z", "uncompress", ".tar"}, {".tar.gz", "gunzip", ".tar"}, {".tar.zip", "unzip -o -q", ".tar"},
    {".tgz", "gunzip", ".tar"},       {".taz", "gunzip", ".tar"},    {".tar", "tar -xf", nullptr},
    {".jar", "unzip -o -q", nullptr}, {".gz", "gunzip", nullptr},    {".zip", "unzip -o -q", nullptr},
};

VOR_LOGGER(uncompressLogger, "CLI.dpl.download.Uncompress")

bool endsWith(const ACE_CString& text, const char* suffix) {
    const size_t length = std::strlen(suffix);
    return text.length() >= length && std::strcmp(text.c_str() + text.length() - length, suffix) == 0;
}

const ArchiveStep* stepFor(const ACE_CString& fileName) {
    ACE_CString lower = fileName;
    deployutils::convertToLower(lower);
    for (const ArchiveStep& step : STEPS)
        if (endsWith(lower, step.suffix)) return &step;
    return nullptr;
}

// gunzip and uncompress read only their own suffixes in their own letter
// case, and derive the name they leave from it: the file is renamed so that
// the tool leaves exactly the name the next step expects.
ACE_CString nameForTool(const ACE_CString& path, const ArchiveStep& step) {
    const ACE_CString directory = deployutils::parseOutDir(path.c_str());
    const ACE_CString name = deployutils::parseOutFile(path.c_str());
    const ACE_CString stem = name.substring(0, name.length() - std::strlen(step.suffix));
    const ACE_CString left = step.nextSuffix ? stem + step.nextSuffix : stem;
    ACE_CString wanted;
    if (std::strcmp(step.command, "gunzip") == 0)
        wanted = left + ".gz";
    else if (std::strcmp(step.command, "uncompress") == 0)
        wanted = left + ".Z";
    else
        return path;
    const ACE_CString renamed = directory.length() > 0 ? directory + "/" + wanted : wanted;
    if (renamed == path || std::rename(path.c_str(), renamed.c_str()) != 0) return path;
    return renamed;
}

}  // namespace

int32_t Uncompress::getArchiveStep(ACE_CString fileName, ACE_CString& command, ACE_CString& nextFileName) {
    VorTraceDebugger trace(uncompressLogger(), "Uncompress::getArchiveStep");
    command = "";
    nextFileName = "";
    const ArchiveStep* step = stepFor(fileName);
    if (!step) return GENERAL_FAILURE;
    command = step->command;
    if (step->nextSuffix)
        nextFileName = fileName.substring(0, fileName.length() - std::strlen(step->suffix)) + step->nextSuffix;
    return 0;
}

int32_t Uncompress::execNextStep(ACE_CString targetDirectory, ACE_CString filePath, ACE_CString command) {
    static const char* const scope = "Uncompress::execNextStep";
    VorTraceDebugger trace(uncompressLogger(), scope);
    ACE_CString name = deployutils::parseOutFile(filePath.c_str());
    // The name is one quoted argument: a quote inside it could not be kept
    // as one, and a leading "-" would be read as an option.
    if (name.length() == 0 || name.find('"') != ACE_CString::npos) {
        LOG4CXX_DEBUG(uncompressLogger(), scope << ": Refused file name: " << name.c_str());
        return GENERAL_FAILURE;
    }
    if (name[0] == '-') name = "./" + name;
    const ACE_CString commandLine = command + " \"" + name + "\"";
    RunTask task(false);
    task.setWorkingDirectory(targetDirectory);
    const char* path = std::getenv("PATH");
    LOG4CXX_DEBUG(uncompressLogger(), scope << ": Execute PATH: " << (path ? path : ""));
    LOG4CXX_DEBUG(uncompressLogger(), scope << ": Executing uncompress step: " << commandLine.c_str());
    std::printf("%s\n", commandLine.c_str());
    std::fflush(stdout);
    const int result = task.execBlock(commandLine, 0, true);
    if (result == 1) {
        LOG4CXX_DEBUG(uncompressLogger(), scope << ": Decompress command timeout.");
        return GENERAL_FAILURE;
    }
    if (result != 0) {
        LOG4CXX_DEBUG(uncompressLogger(), scope << ": Decompress command failed.");
        return GENERAL_FAILURE;
    }
    LOG4CXX_DEBUG(uncompressLogger(), scope << ": Decompress command succeeded: " << task.getExitCode());
    // A tool that reported an error may have unpacked only a part: that
    // must not be installed as if it were the package.
    return task.getExitCode() == 0 ? 0 : GENERAL_FAILURE;
}

int32_t Uncompress::extract(ACE_CString archivePath, ACE_CString targetDirectory) {
    static const char* const scope = "Uncompress::extract";
    VorTraceDebugger trace(uncompressLogger(), scope);
    ACE_CString working = targetDirectory + "/" + deployutils::parseOutFile(archivePath.c_str());
    ACE_CString copy = working;
    LOG4CXX_DEBUG(uncompressLogger(), scope << ": Copying file " << archivePath.c_str() << " to " << working.c_str());
    const int32_t copied = deployutils::copyFile(archivePath, working);
    if (copied != 0) {
        logCatalogue(uncompressLogger(), 87024, {working, lastSystemError()});
        return copied;
    }
    int32_t result = 0;
    for (;;) {
        ACE_CString command, next;
        const ArchiveStep* step = stepFor(deployutils::parseOutFile(working.c_str()));
        if (!step || getArchiveStep(deployutils::parseOutFile(working.c_str()), command, next) != 0) break;
        const ACE_CString toolInput = nameForTool(working, *step);
        if (working == copy) copy = toolInput;
        working = toolInput;
        result = execNextStep(targetDirectory, working, command);
        if (!step->nextSuffix) {
            // An uploaded executable travels gzipped: it must run once unpacked.
            if (result == 0 && std::strcmp(step->suffix, ".gz") == 0)
                ::chmod(working.substring(0, working.length() - 3).c_str(), 0775);
            break;
        }
        working = targetDirectory + "/" + next;
        if (result != 0) break;
    }
    LOG4CXX_DEBUG(uncompressLogger(), scope << ": Deleting file " << working.c_str() << " and " << copy.c_str());
    deployutils::deleteFile(working);
    deployutils::deleteFile(copy);
    if (deployutils::isDirEmpty(targetDirectory)) result = GENERAL_FAILURE;
    return result;
}

}  // namespace deployment
