#include "solo/wingui/trayicon/Layouts.h"
#include "solo/wingui/trayicon/Panel.h"

namespace kelotray {

namespace {
const char* const kAboutText = "Voralis Solo 4.0.0 (built " __DATE__ ")\nAll rights reserved.\n";
}

std::string aboutTitle(const std::string& catalogueTitle)
{
    return catalogueTitle.empty() ? std::string("About Voralis Solo (") + kVersion + ")" : catalogueTitle;
}

/* The modal About window: its own state file and socket (and drawn form),
 * closed by "button 1" or "close". */
void runAboutDialog(const std::string& title)
{
    desktop::EventLoop loop(title);
    desktop::Window window(title, aboutDialogLayout(), loop);
    std::string text = kAboutText;
    for (size_t at; (at = text.find('\n')) != std::string::npos;)
        text.replace(at, 1, "\\n");
    window.publish({{"title", title}, {"window.visible", "1"}, {"static.217", text}, {"button.1", "1,OK"}});
    loop.onLine([&loop](const std::string& line) {
        if (line == "button 1" || line == "close")
            loop.quit();
    });
    loop.run(nullptr);
    window.remove();
}

void Panel::showAbout() { runAboutDialog(aboutTitle(textWithVersion(74000))); }

}  // namespace kelotray
