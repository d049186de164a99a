#include "platform/desktop/View.h"

namespace desktop {

Rect toPixels(int x, int y, int width, int height)
{
    // A 6 x 13 cell: 6/4 pixels a unit across, 13/8 down.
    auto across = [](int units) { return units * 6 / 4; };
    auto down = [](int units) { return units * 13 / 8; };
    return {across(x), down(y), across(width), down(height)};
}

Window::Window(const std::string& title, const Layout& layout, EventLoop& loop)
    : state_(title), loop_(loop), view_(openView(title, layout, [&loop](const std::string& line) { loop.deliver(line); }))
{
    if (view_)
        loop_.watch(view_->fd(), [this] { return view_->pump(); });
}

Window::~Window() { remove(); }

void Window::publish(const Items& items)
{
    state_.write(items);
    if (view_)
        view_->render(items);
}

void Window::remove()
{
    state_.remove();
    if (view_) {
        loop_.unwatch(view_->fd());
        view_.reset();
    }
}

bool Window::typedText(const std::string& key, std::string* text) const
{
    return view_ && view_->typedText(key, text);
}

bool Window::checked(const std::string& key, bool* on) const { return view_ && view_->checked(key, on); }

}  // namespace desktop
