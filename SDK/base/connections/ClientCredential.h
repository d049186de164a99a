#ifndef SDK_BASE_CLIENTCREDENTIAL_H
#define SDK_BASE_CLIENTCREDENTIAL_H

#include <string>

namespace kelo {

// The credential a client sends the director: the security library's token
// (platform/guard/guard.h) made for the user of the first client credential
// file that exists, "$HOME/.kelo.credential", then
// "$KELO_HOME/conf/<application>.credential" (only for an application name
// that is a plain file name). Empty when there is no such file: the director
// then refuses the empty credential. A file that is refused (open to others,
// malformed) or a token that cannot be made raises the security library's
// code. The password never leaves this function.
std::string clientCredentialToken(const std::string& applicationName);

}  // namespace kelo

#endif
