// The login dialog on the desktop layer, and the share connector of this system.
#include "HostLogin.h"
#include "desktop.h"

#include <sstream>

namespace kelotray {

/* Administrative disk shares and the account they carry are another system's
 * networking: there is no admin share (1200) and no c$ log-in (50) here. */
uint32_t connectShare(const std::string& share, const std::string&, const std::string&)
{
    return share.size() >= 7 && share.compare(share.size() - 7, 7, "\\admin$") == 0 ? 1200u : 50u;
}

/* Modal: its own state file and socket until "dialog ok user=<u> password=<p>
 * remember=<0|1>", "dialog cancel" or "close". The password is never written
 * to the state: the field shows only as many "*" as were typed, and it starts
 * empty at every showing. */
bool runLoginDialog(LoginForm& form)
{
    const std::string title = form.title.empty() ? "Login" : form.title;
    desktop::EventLoop loop(title);
    desktop::StateFile state(title);
    state.write({{"title", title},
                 {"window.visible", "1"},
                 {"static.210", form.prompt},
                 {"static.211", form.userLabel},
                 {"static.212", form.passwordLabel},
                 {"edit.209", form.user},
                 {"edit.208", ""},
                 {"check.215", std::string(form.remember ? "1," : "0,") + form.rememberText}});
    bool ok = false;
    loop.onLine([&](const std::string& line) {
        std::istringstream words(line);
        std::string verb, answer, field;
        words >> verb >> answer;
        if (verb == "close" || (verb == "dialog" && answer == "cancel")) {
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
    state.remove();
    return ok;
}

}  // namespace kelotray
