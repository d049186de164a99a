#ifndef SOLO_WINGUI_TRAYICON_HOSTLOGIN_H
#define SOLO_WINGUI_TRAYICON_HOSTLOGIN_H

/* The account for another host: asked through the login dialog and tried on
 * the host's administrative share until it connects or the user cancels. The
 * account lives in this object only: never in a file, a log or a message. */

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

namespace kelotray {

struct LoginForm {
    std::string title, prompt, rememberText, userLabel, passwordLabel;
    std::string user, password;
    bool remember = false;
};

class HostLogin {
public:
    /* Connects "\\\\<host>\\<share>" with the account: 0 or the system's error. */
    using Connector = std::function<uint32_t(const std::string& share, const std::string& user, const std::string& password)>;
    /* Shows the modal dialog: true for OK (the form then holds what was typed), false for Cancel. */
    using Dialog = std::function<bool(LoginForm& form)>;
    using Text = std::function<std::string(int id, bool withVersion)>;
    using ErrorText = std::function<std::string(uint32_t code)>;

    HostLogin(Connector connector, Dialog dialog, Text text, ErrorText errorText);

    /* True once a share connection to the host succeeded, false when cancelled. */
    bool loginToHost(const std::string& host);
    uint32_t connectHostShare(const std::string& host, const std::string& user, const std::string& password);
    /* The share the last attempt named, to drop after the manager opened. */
    const std::string& lastShare() const { return lastShare_; }

private:
    Connector connector_;
    Dialog dialog_;
    Text text_;
    ErrorText errorText_;
    std::string user_, password_;
    bool remember_ = false;
    std::map<std::string, std::pair<std::string, std::string>> cache_;
    std::string lastShare_;
};

}  // namespace kelotray

#endif
