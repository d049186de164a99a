#ifndef SERVERS_DAEMON_VORGENERICDAEMON_H
#define SERVERS_DAEMON_VORGENERICDAEMON_H

#include <ace/SString.h>

class ACE_Get_Opt;

#include <atomic>
#include <cstdint>
#include <functional>

// The base of every server process. The process main drives one daemon object
// through parseArgs, initApp, startup and cleanup; the generic initApp brings
// up logging, the message catalogue, the version banner, signal handling, the
// messaging layer and event notification, in that order.
//
// Exit statuses: 0 after an orderly stop and for -h and -V; 1 when the
// options are wrong, start-up fails (also a start that a derived daemon
// reports with setStartFailed and then cleans up), or anything throws; 2 when
// deleting the daemon throws after a failed clean-up.
class VorGenericDaemon {
public:
    VorGenericDaemon(const ACE_CString& componentName, int32_t threadCount);
    // May throw: the process main reports that with its own exit status.
    virtual ~VorGenericDaemon() noexcept(false);
    VorGenericDaemon(const VorGenericDaemon&) = delete;
    VorGenericDaemon& operator=(const VorGenericDaemon&) = delete;

    // The process main: runs the daemon set with setInstance and returns the
    // exit status (it may also end the process itself).
    static int processMain(int argc, char** argv);
    static void setInstance(VorGenericDaemon* daemon);
    static VorGenericDaemon* instance();

    // The process-wide names the logging set-up uses.
    static const ACE_CString& logConfigFile();
    static const ACE_CString& applicationName();
    static void setApplicationName(const ACE_CString& name);

    // true to go on; false ends the process with exitStatus().
    virtual bool parseArgs(int argc, char** argv);
    virtual bool initApp();
    // The daemon's main activity; the base waits for stop().
    virtual void startup();
    virtual int cleanup();
    virtual void printUsage(const char* programName);
    virtual void printVersion();
    virtual void logVersion();

    const ACE_CString& getComponentName() const { return componentName_; }
    void stop() { stopFlag_ = true; }
    bool isStopped() const { return stopFlag_; }
    // The status the process ends with when parseArgs or initApp answers false.
    int exitStatus() const { return exitStatus_; }

    // "Voralis <major>.<minor>.<patch>.<build>, <build date>"
    static ACE_CString versionBanner();

protected:
    void setErrorMode();
    void closeInheritedHandles();
    void initLogging();
    virtual const char* getLocale();
    void initI18n();
    void registerSignalHandler();
    bool initCommunicationLibrary();
    static void handle_signal(int signal);
    void registerSigSegvHandler();
    void handle_exception();
    void setExitStatus(int status) { exitStatus_ = status; }
    // For a parser result of ':' (a value missing) or anything else it did
    // not take: names the option on standard error, prints the usage and
    // makes the status 1.
    void refuseOption(int parserResult, ACE_Get_Opt& options, const char* programName);
    // Names what is wrong on standard error ("<component>: <reason>"), prints
    // the usage and makes the status 1.
    void refuseStart(const char* programName, const char* reason);
    // Makes the parser take --help as -h; helpTakesValue when the option
    // string gives h an optional value (the parser wants the two alike).
    static void takeHelpWord(ACE_Get_Opt& options, bool helpTakesValue = false);
    // How the options may stand among the other words: anywhere (permuted,
    // also with POSIXLY_CORRECT), or in order, each other word then handed
    // on as option 1.
    enum class OptionOrder { PERMUTED, IN_ORDER };
    // The one option loop of every daemon. Reads the options of the option
    // string (its leading ':' keeps the parser's own reports off), --help
    // taken as -h: -h prints the usage and -V the version, both ending the
    // run with status 0; every other option goes to take with its value (null
    // for none), and one that take answers false for (an option the string
    // does not list, one without its value, or one the daemon does not know)
    // is refused as refuseOption does. True when the run goes on.
    bool readOptions(int argc, char** argv, const char* optionString, OptionOrder order, bool helpTakesValue,
                     const std::function<bool(int option, const char* value)>& take);
    // The start failed although startup returned normally: the process main
    // still runs cleanup, then ends with status 1.
    void setStartFailed() { startFailed_ = true; }
    // The same, naming on standard error why the start failed, in one line.
    void setStartFailed(const ACE_CString& reason);
    static void setLogConfigFile(const ACE_CString& file);

    // Transport settings the derived daemon sets before the generic initApp
    // (null: the messaging layer's default).
    const char* driverName_ = nullptr;
    const char* driverArgument_ = nullptr;
    const char* driverOptions_ = nullptr;

private:
    std::atomic<bool> stopFlag_{false};
    int32_t threadCount_;
    ACE_CString componentName_;
    int exitStatus_ = 1;
    bool startFailed_ = false;
};

#endif
