#ifndef PLATFORM_DESKTOP_VIEW_H
#define PLATFORM_DESKTOP_VIEW_H

// The drawn form of a window, inside the layer.
#include "platform/desktop/desktop.h"

#include <functional>
#include <memory>
#include <string>

namespace desktop {

class View {
public:
    using Input = std::function<void(const std::string&)>;
    virtual ~View() = default;
    /* The display connection's descriptor, to wait on. */
    virtual int fd() const = 0;
    /* Handles every event that has arrived; true when there was one. */
    virtual bool pump() = 0;
    /* Draws the items; unchanged items draw nothing. */
    virtual void render(const Window::Items& items) = 0;
    virtual bool typedText(const std::string& key, std::string* text) const = 0;
    virtual bool checked(const std::string& key, bool* on) const = 0;
};

/* A drawn window on the display, or null when there is none. */
std::unique_ptr<View> openView(const std::string& title, const Layout& layout, View::Input input);

/* Shows a one-button box on the display and waits for its button (or Return,
 * Escape, the close box); false at once when there is no display. */
bool showDrawnMessageBox(const std::string& caption, const std::string& text);

}  // namespace desktop

#endif
