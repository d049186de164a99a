#ifndef SECURITY_VORSECURITYCLIENT_H
#define SECURITY_VORSECURITYCLIENT_H

#include "security/VorSecurity.h"

// The client side of the security library: answers the library's questions
// for the user name, password and credential time to live, makes the token a
// request carries, turns the credential the director sends back into a
// logged-on state, and saves, loads and removes that credential. Subclasses
// override the provide operations to obtain the values another way and the
// flag-only initialize to choose the flag.
class VorSecurityClient : public VorSecurity {
public:
    VorSecurityClient() = default;
    VorSecurityClient(const std::string& userName, const std::string& password, const std::string& credentialTtl)
        : userName(userName), password(password), credentialTtl(credentialTtl) {}
    ~VorSecurityClient() override;

    // The local user's name: 0, or 0x91015f9e.
    int32_t getUserName(std::string& name) override;
    // Uses the cached credential only when all three texts are empty.
    int32_t initialize() override;
    // The client context, then the library: 0.
    int32_t finalize() override;
    // Makes a token: 0 (the library's text, or empty), or 0x91015f98.
    virtual int32_t start(std::string& token);
    // The answers to the library's questions 1, 2, 3 and 4.
    virtual int32_t provideUserName(std::string& value);
    virtual int32_t provideItem2(std::string& value);
    virtual int32_t providePassword(std::string& value);
    virtual int32_t provideCredentialTtl(std::string& value);
    // Loads the library and opens the client context: 0, the base's codes, or
    // 0x91015f91. A credential of at least one byte is set (one of one byte is
    // ignored by setCredential); without one the flag asks for the cached
    // credential. Neither failure fails this call: its error stays the last.
    virtual int32_t initialize(bool useCachedCredential, const VorData& credential);
    virtual int32_t initialize(bool useCachedCredential);

    // Steps with the director's credential and saves it when it is longer
    // than one byte: 0, 0x91015fa1 (reason 2), 0x91015fa2 (reason 3),
    // 0x91015f98 (any other reason), 0x91015f9a (not saved).
    int32_t logon(const VorData& credential);
    // logon's step alone: the credential is held by this client, not saved.
    int32_t takeCredential(const VorData& credential);
    // 0, or 0x91015f9b when no saved credential can be read.
    int32_t loadCredential();
    // Deletes the saved credential: 0 (also when there was none, or none
    // that can be read), or 0x91015f9a when a readable one stays.
    int32_t removeCredential();
    // Only a credential longer than one byte is set: 0, or 0x91015f9a.
    int32_t setCredential(const VorData& credential);
    // Closes the client context only (the library stays loaded).
    int32_t finalizeClient();
    // A token from the credential through a temporary client: always 0; a
    // failure leaves the token as it was and its error as the last error.
    static int32_t generateToken(const VorData& credential, std::string& token);

    // The library's one callback, with the client as its context: 0 with a
    // sec_malloc block of the value (no terminator), or 1.
    static int securityCallback(int32_t id, void* context, void** data, int32_t* length);

    std::string userName;
    std::string password;
    std::string credentialTtl;
};

#endif
