#include "SDK/tools/vorgen/program/FileOutput.h"

#include "common/files/VorDirectoryCreator.h"
#include "SDK/tools/vorgen/VorFormattedStringBuilder.h"
#include "base/VorUtil.h"

#include <log4cxx/logger.h>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace vorgen {

long writeGeneratedFile(const ACE_CString& directory, const ACE_CString& path, VorFormattedStringBuilder& builder,
                        mode_t mode) {
    if (directory.length() > 0 && !vor::isReadWritable(directory)) VorDirectoryCreator::createDirectories(directory);
    // Files are created with the given mode less the umask, never opened up to
    // every user; an existing file keeps its mode.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        std::fprintf(stderr, "The file %s could not be created\n", path.c_str());
        return 0;
    }
    std::unique_ptr<char[]> content(builder.detach());
    long count = 0;
    if (content) count = ::pwrite(fd, content.get(), builder.length(), 0);
    ::close(fd);
    return count;
}

long readWholeFile(const ACE_CString& path, std::string& text) {
    text.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        LOG4CXX_ERROR(log4cxx::Logger::getRootLogger(),
                      "VOR_ASSERT: <sizeofFile != -1> failed File: main Line: 889");
        ::close(fd);
        return 0;
    }
    text.resize(static_cast<size_t>(info.st_size));
    ssize_t count = info.st_size > 0 ? ::pread(fd, &text[0], text.size(), 0) : 0;
    ::close(fd);
    text.resize(count > 0 ? static_cast<size_t>(count) : 0);
    return static_cast<long>(text.size());
}

void replacePlaceholders(const PlaceholderTable& table, const std::string& text, VorFormattedStringBuilder& builder) {
    fillTemplateText(text, table, builder);
}

void deleteDefinitionFile(const ACE_CString& path) {
    // Removing needs no permission on the file itself, so its mode is left alone.
    if (::unlink(path.c_str()) == 0)
        std::printf("  .Definition \"%s\" deleted.\n", path.c_str());
    else
        std::fprintf(stderr, "  .ERROR: \"%s\" could not be deleted.\n", path.c_str());
    std::fflush(stdout);
}

}  // namespace vorgen
