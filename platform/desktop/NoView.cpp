// Built without the X11 library: every window stays headless.
#include "platform/desktop/View.h"

namespace desktop {

std::unique_ptr<View> openView(const std::string&, const Layout&, View::Input) { return nullptr; }
bool showDrawnMessageBox(const std::string&, const std::string&) { return false; }

}  // namespace desktop
