// The panel's windows drawn on a virtual display: a fresh Xvfb per test,
// read back through Xlib (which windows are mapped, under which name, what
// their images hold) and driven by click and key events sent to them.
// Skipped when Xvfb is not installed.
#include "testing/ChildProcess.h"
#include "testing/Eventually.h"
#include "solo/wingui/trayicon/HostLogin.h"
#include "solo/wingui/trayicon/Layouts.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <thread>

namespace kelotray {
bool runLoginDialog(LoginForm& form);
}

using testing_util::ChildProcess;
using testing_util::eventually;
using testing_util::fileExists;
using testing_util::readFile;
using testing_util::ScopedEnv;
using testing_util::TempDir;
using testing_util::writeFile;

namespace {

const char* const kTitle = "Voralis Solo Status (4.0.0)";
constexpr int kWaitMs = 60000;

bool onPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string rest = path != nullptr ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= rest.size();) {
        size_t end = rest.find(':', start);
        if (end == std::string::npos)
            end = rest.size();
        if (access((rest.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Xvfb on the first free display, which it names on a pipe (-displayfd).
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(pipeFds[0]);
            int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            std::string fd = std::to_string(pipeFds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeFds[1]);
        std::string number;
        char c;
        while (read(pipeFds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(pipeFds[0]);
        if (number.empty())
            return;
        name_ = ":" + number;
        display_ = XOpenDisplay(name_.c_str());
    }
    ~VirtualDisplay()
    {
        if (display_ != nullptr)
            XCloseDisplay(display_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    Display* display() const { return display_; }
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
    Display* display_ = nullptr;
};

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned long> pixels;
    unsigned long at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
    bool dark(int x, int y) const
    {
        unsigned long p = at(x, y);
        return ((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff) < 3 * 64;
    }
};

class XWindowsTest : public ::testing::Test {
protected:
    TempDir root;
    const std::string ui = root.file("ui");
    std::unique_ptr<VirtualDisplay> screen;
    Display* x = nullptr;

    void SetUp() override
    {
        if (!onPath("Xvfb"))
            GTEST_SKIP() << "Xvfb is not installed";
        screen = std::make_unique<VirtualDisplay>();
        ASSERT_NE(screen->display(), nullptr) << "Xvfb did not start";
        x = screen->display();
        mkdir(ui.c_str(), 0700);
    }

    // The mapped top-level window of that name, or 0.
    ::Window mapped(const std::string& title)
    {
        ::Window root = DefaultRootWindow(x), parent = 0, *children = nullptr, found = 0;
        unsigned count = 0;
        if (!XQueryTree(x, root, &root, &parent, &children, &count))
            return 0;
        for (unsigned i = 0; i < count && found == 0; ++i) {
            char* name = nullptr;
            XWindowAttributes attributes;
            if (XFetchName(x, children[i], &name) && name != nullptr && title == name &&
                XGetWindowAttributes(x, children[i], &attributes) && attributes.map_state == IsViewable)
                found = children[i];
            if (name != nullptr)
                XFree(name);
        }
        if (children != nullptr)
            XFree(children);
        return found;
    }
    ::Window waitMapped(const std::string& title)
    {
        ::Window window = 0;
        eventually([&] { return (window = mapped(title)) != 0; }, kWaitMs);
        return window;
    }

    Image grab(::Window window)
    {
        XWindowAttributes attributes;
        Image image;
        if (!XGetWindowAttributes(x, window, &attributes))
            return image;
        XImage* shot = XGetImage(x, window, 0, 0, static_cast<unsigned>(attributes.width),
                                 static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (shot == nullptr)
            return image;
        image.width = attributes.width;
        image.height = attributes.height;
        for (int y = 0; y < image.height; ++y)
            for (int x0 = 0; x0 < image.width; ++x0)
                image.pixels.push_back(XGetPixel(shot, x0, y));
        XDestroyImage(shot);
        return image;
    }

    void click(::Window window, const desktop::Rect& r)
    {
        XEvent event{};
        event.xbutton.type = ButtonPress;
        event.xbutton.display = x;
        event.xbutton.window = window;
        event.xbutton.root = DefaultRootWindow(x);
        event.xbutton.x = r.x + 4;
        event.xbutton.y = r.y + r.height / 2;
        event.xbutton.button = Button1;
        event.xbutton.same_screen = True;
        XSendEvent(x, window, False, ButtonPressMask, &event);
        XSync(x, False);
    }
    void key(::Window window, KeySym symbol)
    {
        XEvent event{};
        event.xkey.type = KeyPress;
        event.xkey.display = x;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(x);
        event.xkey.keycode = XKeysymToKeycode(x, symbol);
        event.xkey.same_screen = True;
        if (XkbKeycodeToKeysym(x, static_cast<KeyCode>(event.xkey.keycode), 0, 0) != symbol)
            event.xkey.state = ShiftMask;
        XSendEvent(x, window, False, KeyPressMask, &event);
        XSync(x, False);
    }
    void type(::Window window, const std::string& text)
    {
        for (char c : text)
            key(window, static_cast<KeySym>(static_cast<unsigned char>(c)));  // printable Latin-1 keysyms are the characters
    }
    void closeBox(::Window window)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
        XSendEvent(x, window, False, NoEventMask, &event);
        XSync(x, False);
    }

    static const desktop::Control& control(const desktop::Layout& layout, const std::string& key)
    {
        for (const desktop::Control& c : layout.controls)
            if (c.key == key)
                return c;
        throw std::runtime_error("no control " + key);
    }
};

// Text lines inside a rectangle: runs of pixel rows holding dark pixels.
int textBands(const Image& image, const desktop::Rect& r)
{
    int bands = 0;
    bool inBand = false;
    for (int y = r.y + 1; y < r.y + r.height - 1 && y < image.height; ++y) {
        bool ink = false;
        for (int x = r.x + 1; x < r.x + r.width - 1 && x < image.width && !ink; ++x)
            ink = image.dark(x, y);
        if (ink && !inBand)
            ++bands;
        inBand = ink;
    }
    return bands;
}

bool sameRegion(const Image& image, const desktop::Rect& a, const desktop::Rect& b)
{
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (image.at(a.x + x, a.y + y) != image.at(b.x + x, b.y + y))
                return false;
    return true;
}

bool anyDark(const Image& image, const desktop::Rect& r)
{
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            if (image.dark(x, y))
                return true;
    return false;
}

class PanelWindowsTest : public XWindowsTest {
protected:
    const std::string home = root.file("home");
    const std::string stub = root.file("stub");
    std::unique_ptr<ScopedEnv> sysconf;

    void SetUp() override
    {
        XWindowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const std::string& folder : {home, home + "/lib", stub, root.file("sysconf")})
            mkdir(folder.c_str(), 0700);
        symlink(STUB_AGENT_PATH, (home + "/lib/liblocalagent.so").c_str());
        sysconf = std::make_unique<ScopedEnv>("KELO_SYSCONF", root.file("sysconf").c_str());
    }

    std::map<std::string, std::string> environment()
    {
        return {{"PLAT_UI_DIR", ui},   {"PLAT_UI_LOG", root.file("ui.log")}, {"STUB_AGENT_DIR", stub},
                {"PLAT_UI_TICK_MS", "100"}, {"DISPLAY", screen->name()},         {"KELO_HOME", ""}};
    }
    std::unique_ptr<ChildProcess> start(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{KELOTRAY_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        return std::make_unique<ChildProcess>(argv, environment(), root.path(), root.file("panel.out"));
    }
    std::string state() { return readFile(ui + "/" + kTitle + ".state"); }
    bool stateHas(const std::string& line)
    {
        return eventually([&] { return state().find(line + "\n") != std::string::npos; }, kWaitMs);
    }
    void send(const std::string& lines)
    {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string path = ui + "/" + kTitle + ".sock";
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ASSERT_EQ(write(fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
        close(fd);
    }
};

TEST_F(PanelWindowsTest, StatusWindowShowsTheHostRowsAndTakesClicks)
{
    writeFile(stub + "/hosts", "p1,Linux64\np2,Linux64\np3,ntx64\np4,SOL64\n");
    auto panel = start({"-top", home});
    ASSERT_TRUE(eventually([&] { return fileExists(ui + "/" + kTitle + ".state"); }, kWaitMs));
    EXPECT_EQ(mapped(kTitle), 0u);  // created hidden
    send("tray 515\n");
    ::Window window = waitMapped(kTitle);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(stateHas("list.216.row.3=p4|SOL64|text 74014|"));
    ASSERT_TRUE(stateHas("button.1=1,text 74002"));  // the poll has ended

    const desktop::Layout& layout = kelotray::statusWindowLayout();
    const desktop::Rect list = desktop::toPixels(control(layout, "list.216"));
    // The column titles and one line for each of the four hosts.
    EXPECT_TRUE(eventually([&] { return textBands(grab(window), list) == 5; }, kWaitMs));
    Image image = grab(window);
    std::set<unsigned long> colours(image.pixels.begin(), image.pixels.end());
    EXPECT_GE(colours.size(), 3u);

    // A click on Update polls again: two hosts are left, so two rows.
    writeFile(stub + "/hosts", "p1,Linux64\np2,Linux64\n");
    click(window, desktop::toPixels(control(layout, "button.1")));
    EXPECT_TRUE(stateHas("list.216.rows=2"));
    EXPECT_TRUE(eventually([&] { return textBands(grab(window), list) == 3; }, kWaitMs));

    // A click on a row selects it; one on Hide hides the window.
    desktop::Rect firstRow = list;
    firstRow.y += 1 + 15 + 1;
    firstRow.height = 15;
    click(window, firstRow);
    EXPECT_TRUE(stateHas("list.216.row.0=p1|Linux64|text 74014|selected"));
    click(window, desktop::toPixels(control(layout, "button.2")));
    EXPECT_TRUE(stateHas("window.visible=0"));
    EXPECT_TRUE(eventually([&] { return mapped(kTitle) == 0; }, kWaitMs));

    EXPECT_TRUE(stateHas("menu.10=2004,1,text 74033"));  // Exit is gray while a poll runs
    send("tray 516\nmenu 2004\n");
    EXPECT_EQ(panel->wait(kWaitMs), 0) << state() << readFile(root.file("ui.log")) << readFile(root.file("panel.out"));
}

TEST_F(PanelWindowsTest, MessageBoxAndAboutAreWindowsTheirButtonsClose)
{
    struct Case {
        std::vector<std::string> args;
        std::string title;
        std::string closedBy;
    };
    const Case cases[] = {
        {{"-h"}, "Voralis Solo Control Panel", "return"},
        {{"-V"}, "About Voralis Solo (4.0.0)", "close box"},
        {{"-V"}, "About Voralis Solo (4.0.0)", "escape"},
    };
    for (const Case& c : cases) {
        auto program = start(c.args);
        ::Window window = waitMapped(c.title);
        ASSERT_NE(window, 0u) << c.title;
        EXPECT_TRUE(testing_util::processRuns(program->pid())) << c.title << ": waits for its button";
        if (c.closedBy == "return")
            key(window, XK_Return);
        else if (c.closedBy == "escape")
            key(window, XK_Escape);
        else
            closeBox(window);
        EXPECT_EQ(program->wait(kWaitMs), 0) << c.title;
        EXPECT_EQ(mapped(c.title), 0u);
    }
    EXPECT_NE(readFile(root.file("ui.log")).find("Voralis Solo Control Panel: Usage: kelotray -V -h\n"),
              std::string::npos);
}

TEST_F(XWindowsTest, LoginDialogTakesTypedTextAndDrawsThePasswordAsStars)
{
    ScopedEnv display("DISPLAY", screen->name().c_str());
    ScopedEnv folder("PLAT_UI_DIR", ui.c_str());
    const desktop::Layout& layout = kelotray::loginDialogLayout();
    kelotray::LoginForm form;
    form.title = "Log in to h2";
    form.prompt = "Account for h2";
    form.rememberText = "Remember";
    form.user = "old";
    form.password = "kept from before";

    bool ok = false;
    std::thread dialog([&] { ok = kelotray::runLoginDialog(form); });
    ::Window window = waitMapped(form.title);
    ASSERT_NE(window, 0u);
    // The user field has the focus and holds the user name; the typed
    // password is drawn as "*": its field looks like the user field holding "**".
    for (int i = 0; i < 3; ++i)
        key(window, XK_BackSpace);
    type(window, "**");
    key(window, XK_Tab);
    type(window, "xy");
    desktop::Rect user = desktop::toPixels(control(layout, "edit.209"));
    desktop::Rect password = desktop::toPixels(control(layout, "edit.208"));
    // The two glyph cells after the margin, short of the caret.
    desktop::Rect userText{user.x + 1, user.y + 1, 14, user.height - 2};
    desktop::Rect passwordText{password.x + 1, password.y + 1, 14, password.height - 2};
    EXPECT_TRUE(eventually(
        [&] {
            Image image = grab(window);
            return anyDark(image, passwordText) && sameRegion(image, userText, passwordText);
        },
        kWaitMs));
    EXPECT_EQ(readFile(ui + "/" + form.title + ".state").find("xy"), std::string::npos);
    click(window, desktop::toPixels(control(layout, "check.215")));
    click(window, desktop::toPixels(control(layout, "button.1")));
    dialog.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(form.user, "**");
    EXPECT_EQ(form.password, "xy");
    EXPECT_TRUE(form.remember);

    // Shown again, the password field starts empty; Return is OK.
    std::thread again([&] { ok = kelotray::runLoginDialog(form); });
    window = waitMapped(form.title);
    ASSERT_NE(window, 0u);
    key(window, XK_Return);
    again.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(form.user, "**");
    EXPECT_EQ(form.password, "");

    // Cancel answers false.
    std::thread cancelled([&] { ok = kelotray::runLoginDialog(form); });
    window = waitMapped(form.title);
    ASSERT_NE(window, 0u);
    click(window, desktop::toPixels(control(layout, "button.2")));
    cancelled.join();
    EXPECT_FALSE(ok);
}

}  // namespace
