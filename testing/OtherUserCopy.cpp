#include "testing/OtherUserCopy.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace testing_util {

namespace {

// The paths of the libraries the loader finds for the program ("name => path" lines of ldd).
std::vector<std::string> loadedLibraries(const std::string& program) {
    std::unique_ptr<FILE, int (*)(FILE*)> ldd(::popen(("ldd '" + program + "' 2>/dev/null").c_str(), "r"), ::pclose);
    if (!ldd) throw std::runtime_error("cannot run ldd on " + program);
    std::vector<std::string> paths;
    char line[4096];
    while (std::fgets(line, sizeof line, ldd.get())) {
        std::istringstream words(line);
        std::string name, arrow, path;
        if (words >> name >> arrow >> path && arrow == "=>" && path[0] == '/') paths.push_back(path);
    }
    return paths;
}

void copyInto(const std::string& file, const std::string& folder) {
    const std::filesystem::path target = std::filesystem::path(folder) / std::filesystem::path(file).filename();
    std::filesystem::copy_file(file, target, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(target, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                             std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                             std::filesystem::perms::others_exec);
}

}  // namespace

bool readableByOthers(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !(info.st_mode & S_IROTH)) return false;
    for (std::filesystem::path folder = std::filesystem::path(path).parent_path(); folder != folder.root_path();
         folder = folder.parent_path())
        if (::stat(folder.c_str(), &info) != 0 || !(info.st_mode & S_IXOTH)) return false;
    return true;
}

std::string copyForOtherUsers(const std::string& program, const std::string& folder) {
    for (const std::string& library : loadedLibraries(program))
        if (!readableByOthers(library)) copyInto(library, folder);
    copyInto(program, folder);
    return (std::filesystem::path(folder) / std::filesystem::path(program).filename()).string();
}

}  // namespace testing_util
