#ifndef COMMON_VORPROCESSOPTIONS_H
#define COMMON_VORPROCESSOPTIONS_H

#include <cstddef>
#include <map>
#include <string>
#include <vector>

// The start options of a service process: its environment is kept as a map
// so that variables can be looked up and replaced, then written out in one
// go (applyEnvironment) as "NAME=value" entries in ascending byte order of
// the name. Names are case-sensitive, as Linux has them. The written block
// is the child's whole environment, for an execve-style spawner. (ACE's
// process options do not fit: on Linux they ignore the no-inheritance flag
// and, with an inherited environment, look the program up along the
// caller's own PATH.) One object belongs to the thread that starts one process.
class VorProcessOptions {
public:
    // With inheritEnvironment, starts from every entry of this process's
    // environment. The lengths size the spawner's buffers (environmentSizes);
    // the block itself grows as needed, so no entry is ever dropped.
    VorProcessOptions(bool inheritEnvironment = true, size_t commandLineBufferLength = 1024,
                      size_t environmentBufferLength = 16 * 1024, size_t maxEnvironmentArgs = 512);
    virtual ~VorProcessOptions();
    VorProcessOptions(const VorProcessOptions&) = delete;
    VorProcessOptions& operator=(const VorProcessOptions&) = delete;

    // Stores name=value, replacing an entry of that name; returns 0.
    int setenv(const char* name, const char* value);
    // The value stored under the name; null when there is none.
    const char* getenv(const char* name) const;
    // Stores a "NAME=value" entry under its name (the text before the first
    // "=" after the first character); a text without one is ignored.
    void putEnv(const char* entry);
    // Appends every entry, in name order, to the environment block and
    // empties the map; returns 0.
    int applyEnvironment();

    // Not supported, as they bypass the map: each reports a failed soft
    // assertion and returns -1. (A name with a format and no format
    // arguments is the same call as setenv(name, value).)
    int setenv(char* envp[]);
    int setenv(const char* format, ...);
    template <class First, class... Rest>
    int setenv(const char*, const char*, First, Rest...) {
        return refuse();
    }

    // The written environment block.
    const std::vector<std::string>& environment() const { return environment_; }
    bool getInheritEnvironment() const { return inheritEnvironment_; }
    size_t getCommandLineBufferLength() const { return commandLineBufferLength_; }
    size_t getEnvironmentBufferLength() const { return environmentBufferLength_; }
    size_t getMaxEnvironmentArgs() const { return maxEnvironmentArgs_; }

private:
    int refuse();

    bool inheritEnvironment_;
    size_t commandLineBufferLength_;
    size_t environmentBufferLength_;
    size_t maxEnvironmentArgs_;
    // Name to its whole entry "NAME=value".
    std::map<std::string, std::string> env_;
    std::vector<std::string> environment_;
};

// Sizes that fit this process's environment and room for a service's own
// variables: 256 plus the number of entries, and 4096 plus the length of
// every entry with its terminator, plus one.
void environmentSizes(size_t& maxEnvironmentArgs, size_t& environmentBufferLength);

#endif
