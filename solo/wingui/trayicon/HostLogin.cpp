#include "solo/wingui/trayicon/HostLogin.h"

namespace kelotray {

namespace {
constexpr uint32_t kBadDeviceName = 1200;
}

HostLogin::HostLogin(Connector connector, Dialog dialog, Text text, ErrorText errorText)
    : connector_(std::move(connector)), dialog_(std::move(dialog)), text_(std::move(text)),
      errorText_(std::move(errorText))
{
}

uint32_t HostLogin::connectHostShare(const std::string& host, const std::string& user, const std::string& password)
{
    lastShare_ = "\\\\" + host + "\\admin$";
    uint32_t result = connector_(lastShare_, user, password);
    if (result == kBadDeviceName) {
        lastShare_ = "\\\\" + host + "\\c$";
        result = connector_(lastShare_, user, password);
    }
    if (result == 0)
        cache_[host] = {user, password};
    return result;
}

bool HostLogin::loginToHost(const std::string& host)
{
    // The host's remembered account is the one tried first (the cached pair,
    // not whatever account was typed last).
    auto cached = cache_.find(host);
    if (cached != cache_.end() && !cached->second.first.empty() && !cached->second.second.empty() &&
        connectHostShare(host, cached->second.first, cached->second.second) == 0)
        return true;

    LoginForm form;
    form.title = text_(74018, true);
    form.prompt = text_(74019, true) + host;
    form.rememberText = text_(74020, false);
    form.userLabel = text_(74021, false);
    form.passwordLabel = text_(74022, false);
    form.remember = remember_;
    bool skipDialog = remember_;
    for (;;) {
        if (!skipDialog) {
            form.user = user_;
            form.password.clear();  // the dialog never shows a password
            if (!dialog_(form))
                return false;
            user_ = form.user;
            password_ = form.password;
            remember_ = form.remember;
        }
        skipDialog = false;
        if (user_.empty()) {
            form.prompt = text_(74023, false) + host;
        } else {
            uint32_t result = connectHostShare(host, user_, password_);
            if (result == 0)
                return true;
            form.prompt = errorText_(result) + " " + text_(74023, false) + host;
        }
        remember_ = false;
        form.remember = false;
    }
}

}  // namespace kelotray
