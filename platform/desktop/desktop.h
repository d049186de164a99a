#ifndef PLATFORM_DESKTOP_DESKTOP_H
#define PLATFORM_DESKTOP_DESKTOP_H

/* A thin desktop layer of our own for the tray tools, headless.
 *
 * Every window (the tray icon and its menus belong to the window that owns
 * them) keeps its state as "name=value" lines in "<ui folder>/<title>.state",
 * rewritten whole after each change. What a person does arrives as text
 * lines on the socket "<ui folder>/<title>.sock". The ui folder is
 * PLAT_UI_DIR, else "$XDG_RUNTIME_DIR/kelo-ui", else "/tmp/kelo-ui-<uid>"
 * (mode 0700). Message boxes are lines "<caption>: <text>" on standard error
 * and in PLAT_UI_LOG when set. */

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace desktop {

/* The ui folder, created with mode 0700 when missing. */
std::string uiFolder();

/* A one-button message box. */
void messageBox(const std::string& caption, const std::string& text);

/* "open" of an address: runs PLAT_BROWSER, else xdg-open, with the address as
 * its one argument and no shell; does not wait. False when it cannot start. */
bool shellOpen(const std::string& address);

/* The single-instance search for a window title: an flock on
 * "<ui folder>/<title>.lock", held for the life of the object. */
class WindowLock {
public:
    explicit WindowLock(const std::string& title);
    ~WindowLock();
    WindowLock(const WindowLock&) = delete;
    WindowLock& operator=(const WindowLock&) = delete;
    /* False when another process holds the title. */
    bool acquired() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

/* The state of one window, as ordered "name=value" lines. */
class StateFile {
public:
    explicit StateFile(const std::string& title);
    /* Replaces the whole content; written through a temporary file and a
     * rename so a reader never sees half a state. */
    void write(const std::vector<std::pair<std::string, std::string>>& items);
    void remove();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

/* The main thread's loop: poll over the window's socket, one repeating timer
 * and an event descriptor that other threads post to. The environment
 * setting PLAT_UI_TICK_MS, when set, replaces every timer period (tests). */
class EventLoop {
public:
    using LineHandler = std::function<void(const std::string&)>;
    using Task = std::function<void()>;

    explicit EventLoop(const std::string& title);
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    bool listening() const { return listenFd_ >= 0; }
    void onLine(LineHandler handler) { lineHandler_ = std::move(handler); }
    void setTimer(unsigned periodMs, Task onTick);
    void killTimer();
    /* Thread-safe: runs the task on the loop's thread. */
    void post(Task task);
    /* Runs until quit(); after each handled event, afterEvent runs. */
    void run(const Task& afterEvent);
    void quit() { quit_ = true; }

private:
    void acceptClient();
    void readClient(size_t index);
    void runPosted();

    std::string socketPath_;
    int listenFd_ = -1;
    int timerFd_ = -1;
    int eventFd_ = -1;
    struct Client {
        int fd;
        std::string pending;
    };
    std::vector<Client> clients_;
    LineHandler lineHandler_;
    Task onTick_;
    std::mutex postedLock_;
    std::vector<Task> posted_;
    bool quit_ = false;
};

}  // namespace desktop

#endif
