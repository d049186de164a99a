// The login dialog on the desktop layer, and the share connector of this system.
#include "solo/wingui/trayicon/HostLogin.h"
#include "solo/wingui/trayicon/Layouts.h"
#include "platform/desktop/desktop.h"

#include <sstream>

namespace kelotray {

/* Administrative disk shares and the account they carry are another system's
 * networking: there is no admin share (1200) and no c$ log-in (50) here. */
uint32_t connectShare(const std::string& share, const std::string&, const std::string&)
{
    return share.size() >= 7 && share.compare(share.size() - 7, 7, "\\admin$") == 0 ? 1200u : 50u;
}

/* Modal: its own state file and socket (and drawn form) until "dialog ok
 * user=<u> password=<p> remember=<0|1>", "button 1" (OK with what the fields
 * hold), "dialog cancel", "button 2" or "close". The password is never
 * written to the state, and the field starts empty at every showing. */
bool runLoginDialog(LoginForm& form)
{
    const std::string title = form.title.empty() ? "Login" : form.title;
    desktop::EventLoop loop(title);
    desktop::Window window(title, loginDialogLayout(), loop);
    window.publish({{"title", title},
                    {"window.visible", "1"},
                    {"static.210", form.prompt},
                    {"static.211", form.userLabel},
                    {"static.212", form.passwordLabel},
                    {"edit.209", form.user},
                    {"edit.208", ""},
                    {"check.215", std::string(form.remember ? "1," : "0,") + form.rememberText},
                    {"button.1", "1,OK"},
                    {"button.2", "1,Cancel"}});
    bool ok = false;
    loop.onLine([&](const std::string& line) {
        std::istringstream words(line);
        std::string verb, answer, field;
        words >> verb >> answer;
        if (verb == "close" || (verb == "dialog" && answer == "cancel") || (verb == "button" && answer == "2")) {
            loop.quit();
        } else if (verb == "button" && answer == "1") {
            // The fields as they stand: drawn, what was typed; headless, the
            // user name given and an empty password.
            form.password.clear();
            window.typedText("edit.209", &form.user);
            window.typedText("edit.208", &form.password);
            window.checked("check.215", &form.remember);
            form.user = form.user.substr(0, 259);
            form.password = form.password.substr(0, 259);
            ok = true;
            loop.quit();
        } else if (verb == "dialog" && answer == "ok") {
            while (words >> field) {
                size_t equals = field.find('=');
                std::string name = field.substr(0, equals);
                std::string value = equals == std::string::npos ? "" : field.substr(equals + 1);
                value = value.substr(0, 259);
                if (name == "user")
                    form.user = value;
                else if (name == "password")
                    form.password = value;
                else if (name == "remember")
                    form.remember = value == "1";
            }
            ok = true;
            loop.quit();
        }
    });
    loop.run(nullptr);
    window.remove();
    return ok;
}

}  // namespace kelotray
