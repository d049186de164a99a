// The drawn form of the layer's windows, with Xlib: one display connection
// per window, used only by the thread that made it.
#include "platform/desktop/View.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>

namespace desktop {

namespace {

constexpr size_t kEditLimit = 259;

// Xlib reports errors by calling a handler that ends the process; a bad
// request of ours is not worth that.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

Display* connect()
{
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0')
        return nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        XInitThreads();  // message boxes may come from worker threads, each on a connection of its own
        XSetErrorHandler(ignoreXError);
    });
    return XOpenDisplay(name);
}

// "&Update" shows as "Update"; "&&" as "&".
std::string withoutMnemonic(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

// Line breaks are real ones or the state file's "\n".
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n')) {
            if (text[i] == '\\')
                ++i;
            out.emplace_back();
        } else {
            out.back() += text[i];
        }
    }
    if (out.size() > 1 && out.back().empty())
        out.pop_back();
    return out;
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// "1,text": the flag before the first comma, the text after it.
std::pair<bool, std::string> flagAndText(const std::string& value)
{
    size_t comma = value.find(',');
    if (comma == std::string::npos)
        return {false, value};
    return {value.substr(0, comma) == "1", value.substr(comma + 1)};
}

std::string idOf(const std::string& key) { return key.substr(key.find('.') + 1); }

class XView : public View {
public:
    XView(Display* display, const std::string& title, const Layout& layout, Input input)
        : display_(display), layout_(layout), input_(std::move(input))
    {
        int screen = DefaultScreen(display_);
        font_ = XLoadQueryFont(display_, "6x13");
        if (font_ == nullptr)
            font_ = XLoadQueryFont(display_, "fixed");
        Rect size = toPixels(0, 0, layout.width, layout.height);
        int x = std::max(0, (DisplayWidth(display_, screen) - size.width) / 2);
        int y = std::max(0, (DisplayHeight(display_, screen) - size.height) / 2);
        face_ = color(0xd4, 0xd0, 0xc8);
        shadow_ = color(0x80, 0x80, 0x80);
        highlight_ = color(0x0a, 0x24, 0x6a);
        black_ = BlackPixel(display_, screen);
        white_ = WhitePixel(display_, screen);
        window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), x, y, static_cast<unsigned>(size.width),
                                      static_cast<unsigned>(size.height), 1, black_, face_);
        XStoreName(display_, window_, title.c_str());
        XSizeHints hints{};
        hints.flags = PPosition | PMinSize | PMaxSize;
        hints.x = x;
        hints.y = y;
        hints.min_width = hints.max_width = size.width;
        hints.min_height = hints.max_height = size.height;
        XSetWMNormalHints(display_, window_, &hints);
        deleteWindow_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(display_, window_, &deleteWindow_, 1);
        XSelectInput(display_, window_, ExposureMask | ButtonPressMask | KeyPressMask | StructureNotifyMask);
        gc_ = XCreateGC(display_, window_, 0, nullptr);
        if (font_ != nullptr)
            XSetFont(display_, gc_, font_->fid);
        for (const Control& control : layout_.controls)
            if ((control.kind == ControlKind::Edit || control.kind == ControlKind::Password) && focus_.empty())
                focus_ = control.key;
        XFlush(display_);
    }

    ~XView() override
    {
        if (font_ != nullptr)
            XFreeFont(display_, font_);
        XFreeGC(display_, gc_);
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }

    int fd() const override { return ConnectionNumber(display_); }

    bool pump() override
    {
        bool handled = false;
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            handled = true;
            handle(event);
        }
        return handled;
    }

    void render(const Window::Items& items) override
    {
        if (items == items_)
            return;
        items_ = items;
        values_.clear();
        for (const auto& [name, value] : items)
            values_[name] = value;
        // Edit fields and check boxes keep what a person typed or ticked; a
        // new value from the program replaces it.
        for (const Control& control : layout_.controls) {
            auto given = values_.find(control.key);
            if (given == values_.end() || seeds_[control.key] == given->second)
                continue;
            seeds_[control.key] = given->second;
            if (control.kind == ControlKind::Edit || control.kind == ControlKind::Password)
                edits_[control.key] = given->second.substr(0, kEditLimit);
            else if (control.kind == ControlKind::Check)
                checks_[control.key] = flagAndText(given->second).first;
        }
        bool visible = values_["window.visible"] == "1";
        if (visible && !mapped_)
            XMapRaised(display_, window_);
        else if (!visible && mapped_)
            XUnmapWindow(display_, window_);
        mapped_ = visible;
        if (mapped_)
            draw();
        XFlush(display_);
    }

    bool typedText(const std::string& key, std::string* text) const override
    {
        auto found = edits_.find(key);
        *text = found == edits_.end() ? "" : found->second;
        return true;
    }

    bool checked(const std::string& key, bool* on) const override
    {
        auto found = checks_.find(key);
        *on = found != checks_.end() && found->second;
        return true;
    }

private:
    unsigned long color(int red, int green, int blue)
    {
        XColor c{};
        c.red = static_cast<unsigned short>(red * 257);
        c.green = static_cast<unsigned short>(green * 257);
        c.blue = static_cast<unsigned short>(blue * 257);
        c.flags = DoRed | DoGreen | DoBlue;
        Colormap map = DefaultColormap(display_, DefaultScreen(display_));
        return XAllocColor(display_, map, &c) ? c.pixel : WhitePixel(display_, DefaultScreen(display_));
    }

    int ascent() const { return font_ != nullptr ? font_->ascent : 11; }
    int lineHeight() const { return font_ != nullptr ? font_->ascent + font_->descent : 13; }
    int rowHeight() const { return lineHeight() + 2; }
    int textWidth(const std::string& text) const
    {
        return font_ != nullptr ? XTextWidth(font_, text.c_str(), static_cast<int>(text.size()))
                                : static_cast<int>(text.size()) * 6;
    }

    void fill(const Rect& r, unsigned long pixel)
    {
        XSetForeground(display_, gc_, pixel);
        XFillRectangle(display_, window_, gc_, r.x, r.y, static_cast<unsigned>(std::max(r.width, 0)),
                       static_cast<unsigned>(std::max(r.height, 0)));
    }
    void frame(const Rect& r, unsigned long pixel)
    {
        XSetForeground(display_, gc_, pixel);
        XDrawRectangle(display_, window_, gc_, r.x, r.y, static_cast<unsigned>(std::max(r.width - 1, 0)),
                       static_cast<unsigned>(std::max(r.height - 1, 0)));
    }
    void text(int x, int baseline, const std::string& s, unsigned long pixel)
    {
        XSetForeground(display_, gc_, pixel);
        XDrawString(display_, window_, gc_, x, baseline, s.c_str(), static_cast<int>(s.size()));
    }
    void clip(const Rect& r)
    {
        XRectangle rectangle{static_cast<short>(r.x), static_cast<short>(r.y), static_cast<unsigned short>(r.width),
                             static_cast<unsigned short>(r.height)};
        XSetClipRectangles(display_, gc_, 0, 0, &rectangle, 1, Unsorted);
    }
    void unclip() { XSetClipMask(display_, gc_, 0); }

    // Words wrapped to the width, line breaks kept.
    std::vector<std::string> wrapped(const std::string& value, int width)
    {
        std::vector<std::string> out;
        for (const std::string& line : lines(value)) {
            std::string current;
            for (const std::string& word : split(line, ' ')) {
                std::string longer = current.empty() ? word : current + " " + word;
                if (!current.empty() && textWidth(longer) > width) {
                    out.push_back(current);
                    current = word;
                } else {
                    current = longer;
                }
            }
            out.push_back(current);
        }
        return out;
    }

    void draw()
    {
        Rect all = toPixels(0, 0, layout_.width, layout_.height);
        fill(all, face_);
        for (const Control& control : layout_.controls) {
            Rect r = toPixels(control);
            clip(r);
            switch (control.kind) {
            case ControlKind::Static: drawStatic(control, r); break;
            case ControlKind::Button: drawButton(control, r); break;
            case ControlKind::Edit:
            case ControlKind::Password: drawEdit(control, r); break;
            case ControlKind::Check: drawCheck(control, r); break;
            case ControlKind::List: drawList(control, r); break;
            }
            unclip();
        }
    }

    void drawStatic(const Control& control, const Rect& r)
    {
        int baseline = r.y + ascent();
        for (const std::string& line : wrapped(withoutMnemonic(values_[control.key]), r.width)) {
            text(r.x, baseline, line, black_);
            baseline += lineHeight();
        }
    }

    void drawButton(const Control& control, const Rect& r)
    {
        auto [enabled, label] = flagAndText(values_[control.key]);
        label = withoutMnemonic(label);
        fill(r, face_);
        frame(r, black_);
        int x = r.x + (r.width - textWidth(label)) / 2;
        int baseline = r.y + (r.height - lineHeight()) / 2 + ascent();
        text(x, baseline, label, enabled ? black_ : shadow_);
    }

    void drawEdit(const Control& control, const Rect& r)
    {
        fill(r, white_);
        frame(r, shadow_);
        std::string shown = edits_[control.key];
        if (control.kind == ControlKind::Password)
            shown.assign(shown.size(), '*');
        // The end of a long text stays in sight, as in a scrolled field.
        while (!shown.empty() && textWidth(shown) > r.width - 8)
            shown.erase(0, 1);
        int baseline = r.y + (r.height - lineHeight()) / 2 + ascent();
        text(r.x + 3, baseline, shown, black_);
        if (focus_ == control.key) {
            int caret = r.x + 3 + textWidth(shown) + 1;
            XSetForeground(display_, gc_, black_);
            XDrawLine(display_, window_, gc_, caret, r.y + 3, caret, r.y + r.height - 4);
        }
    }

    void drawCheck(const Control& control, const Rect& r)
    {
        int side = std::min(r.height, lineHeight()) - 2;
        Rect box{r.x + 1, r.y + (r.height - side) / 2, side, side};
        fill(box, white_);
        frame(box, shadow_);
        if (checks_[control.key]) {
            XSetForeground(display_, gc_, black_);
            XDrawLine(display_, window_, gc_, box.x + 2, box.y + 2, box.x + side - 3, box.y + side - 3);
            XDrawLine(display_, window_, gc_, box.x + 2, box.y + side - 3, box.x + side - 3, box.y + 2);
        }
        int baseline = r.y + (r.height - lineHeight()) / 2 + ascent();
        text(box.x + side + 5, baseline, withoutMnemonic(flagAndText(values_[control.key]).second), black_);
    }

    struct Column {
        std::string title;
        int width;
    };
    std::vector<Column> columns(const std::string& key)
    {
        std::vector<Column> out;
        for (int i = 0;; ++i) {
            auto found = values_.find(key + ".column." + std::to_string(i));
            if (found == values_.end())
                return out;
            size_t comma = found->second.rfind(',');
            out.push_back({found->second.substr(0, comma),
                           comma == std::string::npos ? 64 : std::atoi(found->second.c_str() + comma + 1)});
        }
    }
    std::vector<std::vector<std::string>> rows(const std::string& key)
    {
        std::vector<std::vector<std::string>> out;
        int count = std::atoi(values_[key + ".rows"].c_str());
        for (int i = 0; i < count; ++i)
            out.push_back(split(values_[key + ".row." + std::to_string(i)], '|'));
        return out;
    }

    void drawList(const Control& control, const Rect& r)
    {
        fill(r, white_);
        frame(r, shadow_);
        Rect header{r.x + 1, r.y + 1, r.width - 2, rowHeight()};
        fill(header, face_);
        std::vector<Column> cols = columns(control.key);
        int x = r.x + 1;
        for (const Column& column : cols) {
            text(x + 3, header.y + 1 + ascent(), column.title, black_);
            XSetForeground(display_, gc_, shadow_);
            XDrawLine(display_, window_, gc_, x + column.width - 1, header.y, x + column.width - 1,
                      header.y + header.height - 1);
            x += column.width;
        }
        XSetForeground(display_, gc_, shadow_);
        XDrawLine(display_, window_, gc_, header.x, header.y + header.height, header.x + header.width - 1,
                  header.y + header.height);
        int y = header.y + header.height + 1;
        for (const auto& row : rows(control.key)) {
            bool selected = row.size() > 3 && row[3] == "selected";
            if (selected)
                fill({r.x + 1, y, r.width - 2, rowHeight()}, highlight_);
            int cellX = r.x + 1;
            for (size_t c = 0; c < cols.size() && c < 3 && c < row.size(); ++c) {
                clip({cellX, y, std::max(cols[c].width - 2, 0), rowHeight()});
                text(cellX + 3, y + 1 + ascent(), row[c], selected ? white_ : black_);
                cellX += cols[c].width;
            }
            clip(r);
            y += rowHeight();
        }
    }

    const Control* controlAt(int x, int y) const
    {
        for (const Control& control : layout_.controls) {
            Rect r = toPixels(control);
            if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height)
                return &control;
        }
        return nullptr;
    }

    void click(const XButtonEvent& event)
    {
        const Control* control = controlAt(event.x, event.y);
        if (control == nullptr)
            return;
        switch (control->kind) {
        case ControlKind::Button:
            if (flagAndText(values_[control->key]).first)
                input_("button " + idOf(control->key));
            break;
        case ControlKind::Edit:
        case ControlKind::Password:
            focus_ = control->key;
            draw();
            break;
        case ControlKind::Check:
            checks_[control->key] = !checks_[control->key];
            draw();
            break;
        case ControlKind::List: clickRow(*control, event); break;
        case ControlKind::Static: break;
        }
    }

    // A click selects its row; with Control held it adds or drops the row.
    void clickRow(const Control& control, const XButtonEvent& event)
    {
        Rect r = toPixels(control);
        int top = r.y + 1 + rowHeight() + 1;
        if (event.y < top)
            return;
        auto all = rows(control.key);
        size_t index = static_cast<size_t>((event.y - top) / rowHeight());
        if (index >= all.size())
            return;
        std::set<std::string> chosen;
        if (event.state & ControlMask)
            for (const auto& row : all)
                if (row.size() > 3 && row[3] == "selected")
                    chosen.insert(row[0]);
        if (!chosen.erase(all[index][0]))
            chosen.insert(all[index][0]);
        std::string line = "select";
        for (const std::string& name : chosen)
            line += " " + name;
        input_(line);
    }

    void key(XKeyEvent& event)
    {
        char typed[32] = {};
        KeySym symbol = NoSymbol;
        int length = XLookupString(&event, typed, sizeof(typed), &symbol, nullptr);
        if (symbol == XK_Escape) {
            input_("close");
        } else if (symbol == XK_Return || symbol == XK_KP_Enter) {
            for (const Control& control : layout_.controls)
                if (control.kind == ControlKind::Button) {  // the first button is the default one
                    if (flagAndText(values_[control.key]).first)
                        input_("button " + idOf(control.key));
                    break;
                }
        } else if (symbol == XK_Tab || symbol == XK_ISO_Left_Tab) {
            nextFocus();
        } else if (!focus_.empty() && symbol == XK_BackSpace) {
            std::string& field = edits_[focus_];
            if (!field.empty())
                field.pop_back();
            draw();
        } else if (!focus_.empty() && length > 0 && static_cast<unsigned char>(typed[0]) >= 32 && typed[0] != 127) {
            std::string& field = edits_[focus_];
            field.append(typed, static_cast<size_t>(length));
            if (field.size() > kEditLimit)
                field.resize(kEditLimit);
            draw();
        }
    }

    void nextFocus()
    {
        std::vector<std::string> fields;
        for (const Control& control : layout_.controls)
            if (control.kind == ControlKind::Edit || control.kind == ControlKind::Password)
                fields.push_back(control.key);
        if (fields.empty())
            return;
        auto at = std::find(fields.begin(), fields.end(), focus_);
        focus_ = (at == fields.end() || at + 1 == fields.end()) ? fields.front() : *(at + 1);
        draw();
    }

    void handle(XEvent& event)
    {
        switch (event.type) {
        case Expose:
            if (event.xexpose.count == 0 && mapped_)
                draw();
            break;
        case ButtonPress:
            if (event.xbutton.button == Button1)
                click(event.xbutton);
            break;
        case KeyPress: key(event.xkey); break;
        case ClientMessage:
            if (static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow_)
                input_("close");
            break;
        default: break;
        }
    }

    Display* display_;
    ::Window window_ = 0;
    GC gc_ = nullptr;
    XFontStruct* font_ = nullptr;
    Atom deleteWindow_ = 0;
    unsigned long face_ = 0, shadow_ = 0, highlight_ = 0, black_ = 0, white_ = 0;
    Layout layout_;
    Input input_;
    bool mapped_ = false;
    std::string focus_;
    Window::Items items_;
    std::map<std::string, std::string> values_;
    std::map<std::string, std::string> seeds_;
    std::map<std::string, std::string> edits_;
    std::map<std::string, bool> checks_;
};

}  // namespace

std::unique_ptr<View> openView(const std::string& title, const Layout& layout, View::Input input)
{
    Display* display = connect();
    if (display == nullptr)
        return nullptr;
    return std::make_unique<XView>(display, title, layout, std::move(input));
}

bool showDrawnMessageBox(const std::string& caption, const std::string& text)
{
    Display* display = connect();
    if (display == nullptr)
        return false;
    // Sized to the text: four units a character, eight a line.
    std::vector<std::string> textLines = lines(text);
    size_t widest = 0;
    for (const std::string& line : textLines)
        widest = std::max(widest, line.size());
    int textWidth = std::min(static_cast<int>(widest) * 4 + 4, 400);
    int textHeight = static_cast<int>(textLines.size()) * 8 + (static_cast<int>(widest) * 4 + 4 > 400 ? 16 : 0);
    int width = std::max(textWidth + 20, 80);
    int buttonY = 9 + textHeight + 8;
    Layout layout{width, buttonY + 14 + 7,
                  {{"static.65535", ControlKind::Static, 10, 9, textWidth, textHeight},
                   {"button.1", ControlKind::Button, (width - 50) / 2, buttonY, 50, 14}}};
    bool done = false;
    XView view(display, caption, layout, [&done](const std::string& line) {
        done = line == "button 1" || line == "close";
    });
    view.render({{"window.visible", "1"}, {"static.65535", text}, {"button.1", "1,OK"}});
    while (!done) {
        view.pump();
        if (done)
            break;
        pollfd wait{view.fd(), POLLIN, 0};
        ::poll(&wait, 1, -1);
    }
    return true;
}

}  // namespace desktop
