#ifndef SERVERS_TEP_DAEMON_DEPLOYMUTEX_H
#define SERVERS_TEP_DAEMON_DEPLOYMUTEX_H

#include <string>

// The host-wide mutex "deploy" that the instance managers and the
// deployment command share: an flock on <KELO_HOME>/deploy/.deploy.mutex,
// which the kernel frees when its holder ends. Each object is one holder
// (two objects of one process exclude each other too).
namespace tep {

class DeployMutex {
public:
    explicit DeployMutex(const std::string& keloHome);
    ~DeployMutex();
    DeployMutex(const DeployMutex&) = delete;
    DeployMutex& operator=(const DeployMutex&) = delete;

    // Takes the mutex without waiting; false while another holds it (or the
    // file cannot be opened).
    bool tryAcquire();
    void release();

    static std::string path(const std::string& keloHome);

private:
    std::string path_;
    int handle_ = -1;
};

}  // namespace tep

#endif
