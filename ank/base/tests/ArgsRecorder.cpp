// A stand-in daemon for the virtual-cluster start: appends its arguments
// (after the program name) as one line to the file ANKBASE_ARGS_FILE names.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const char* path = std::getenv("ANKBASE_ARGS_FILE");
    if (!path) return 2;
    std::string line;
    for (int i = 1; i < argc; ++i) line += (i > 1 ? " " : "") + std::string(argv[i]);
    line += "\n";
    int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return 1;
    bool ok = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    close(fd);
    return ok ? 0 : 1;
}
