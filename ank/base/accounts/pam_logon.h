#ifndef ANK_BASE_PAM_LOGON_H
#define ANK_BASE_PAM_LOGON_H

#include <string>

// A password log-on of a local account through PAM (service "kelo"; without
// /etc/pam.d/kelo, PAM's "other" service applies): authentication, then the
// account's own checks (expired, locked). 0 when both pass, else the log-on
// error (1326 wrong name or password, or a refused account; 1793 account
// expired where the account checks say so; 1907 password must change) with
// PAM's text in reason. A refusal takes PAM's failure delay (about 2 s).
int pamPasswordLogon(const std::string& account, const std::string& password, std::string& reason);

#endif
