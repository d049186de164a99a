#ifndef PLATFORM_DESKTOP_DESKTOP_H
#define PLATFORM_DESKTOP_DESKTOP_H

/* A thin desktop layer of our own for the tray tools.
 *
 * Every window (the tray icon and its menus belong to the window that owns
 * them) keeps its state as "name=value" lines in "<ui folder>/<title>.state",
 * rewritten whole after each change. What a person does arrives as text
 * lines on the socket "<ui folder>/<title>.sock". The ui folder is
 * PLAT_UI_DIR, else "$XDG_RUNTIME_DIR/kelo-ui", else "/tmp/kelo-ui-<uid>"
 * (mode 0700). Message boxes are lines "<caption>: <text>" on standard error
 * and in PLAT_UI_LOG when set.
 *
 * With a display (DISPLAY set and reachable) each Window and each message box
 * is also a top-level X11 window, drawn from the same state items: buttons
 * and list rows take clicks, edit fields take typed text, and what a person
 * does there arrives as the same input lines as on the socket. */

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace desktop {

/* The ui folder, created with mode 0700 when missing. */
std::string uiFolder();

/* A one-button message box. */
void messageBox(const std::string& caption, const std::string& text);
// The same with the line on standard output: what the user asked for (a usage).
void noticeBox(const std::string& caption, const std::string& text);

/* "open" of an address: runs PLAT_BROWSER, else xdg-open, with the address as
 * its one argument and no shell; does not wait. False when it cannot start. */
bool shellOpen(const std::string& address);

/* How a window looks when drawn. Places and sizes are in dialog units: a
 * quarter of the layer's character cell in width, an eighth in height. */
enum class ControlKind { Static, Edit, Password, Check, Button, List };
struct Control {
    std::string key;  // the state item it shows: "static.210", "button.1", "list.216", ...
    ControlKind kind;
    int x, y, width, height;
};
struct Layout {
    int width, height;
    std::vector<Control> controls;
};
struct Rect {
    int x, y, width, height;
};
/* Dialog units to pixels, by the layer's 6 x 13 pixel character cell. */
Rect toPixels(int x, int y, int width, int height);
inline Rect toPixels(const Control& c) { return toPixels(c.x, c.y, c.width, c.height); }

/* The single-instance search for a window title: an flock on
 * "<ui folder>/<title>.lock", held for the life of the object (or until
 * release), which then removes the file. */
class WindowLock {
public:
    explicit WindowLock(const std::string& title);
    ~WindowLock();
    WindowLock(const WindowLock&) = delete;
    WindowLock& operator=(const WindowLock&) = delete;
    /* False when another process holds the title. */
    bool acquired() const { return fd_ >= 0; }
    /* Removes the file while still holding it, then gives the lock back; a
     * process that ends without its destructors calls it first. */
    void release();

private:
    std::string path_;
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

/* The main thread's loop: poll over the window's socket, one repeating timer,
 * an event descriptor that other threads post to, and watched descriptors
 * (the display connections). The environment
 * setting PLAT_UI_TICK_MS, when set, replaces every timer period (tests). */
class EventLoop {
public:
    using LineHandler = std::function<void(const std::string&)>;
    using Task = std::function<void()>;

    explicit EventLoop(const std::string& title);
    ~EventLoop();
    /* Stops listening and removes the socket file; a process that ends
     * without its destructors calls it first. */
    void closeSocket();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    bool listening() const { return listenFd_ >= 0; }
    void onLine(LineHandler handler) { lineHandler_ = std::move(handler); }
    void setTimer(unsigned periodMs, Task onTick);
    void killTimer();
    /* Thread-safe: runs the task on the loop's thread. */
    void post(Task task);
    /* A descriptor whose task runs before every wait and when it is readable;
     * the task tells whether it handled anything. */
    void watch(int fd, std::function<bool()> task);
    void unwatch(int fd);
    /* Hands a line to the line handler as if it came from the socket. */
    void deliver(const std::string& line);
    /* Runs until quit(); after each handled event, afterEvent runs. */
    void run(const Task& afterEvent);
    void quit() { quit_ = true; }

private:
    void acceptClient();
    void readClient(size_t index);
    void runPosted();
    bool watched(int fd) const;

    std::string socketPath_;
    int listenFd_ = -1;
    int timerFd_ = -1;
    int eventFd_ = -1;
    struct Client {
        int fd;
        std::string pending;
    };
    std::vector<Client> clients_;
    struct Watch {
        int fd;
        std::function<bool()> task;
    };
    std::vector<Watch> watches_;
    LineHandler lineHandler_;
    Task onTick_;
    std::mutex postedLock_;
    std::vector<Task> posted_;
    bool quit_ = false;
};

class View;

/* One window: its state file and, under a display, its drawn form. Lines
 * from the drawn form go to the loop's line handler. */
class Window {
public:
    using Items = std::vector<std::pair<std::string, std::string>>;
    Window(const std::string& title, const Layout& layout, EventLoop& loop);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /* Writes the state and redraws; "window.visible" 1/0 shows or hides the
     * drawn window. */
    void publish(const Items& items);
    /* The state file removed and the drawn window destroyed. */
    void remove();
    bool drawn() const { return view_ != nullptr; }
    /* What the drawn form holds now: the text of an edit field, the mark of a
     * check box. False without a drawn form. */
    bool typedText(const std::string& key, std::string* text) const;
    bool checked(const std::string& key, bool* on) const;

private:
    StateFile state_;
    EventLoop& loop_;
    std::unique_ptr<View> view_;
};

}  // namespace desktop

#endif
