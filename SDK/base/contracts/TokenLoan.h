#ifndef SDK_BASE_TOKENLOAN_H
#define SDK_BASE_TOKENLOAN_H

#include "SDK/base/contracts/IClientSecurityContext.h"

#include <ace/Message_Block.h>

#include <cstddef>
#include <cstdint>

namespace kelo {

// A fresh token of the security context for one request (the user's
// callback is asked again each time, so a token never outlives its window),
// given back to the context when the scope ends, on every way out. Without
// a context, or a context without a callback, the token is empty. The
// block wraps the token's bytes, the loan's own copy until it ends (a close
// of the connection meanwhile does not take them away); a call copies them
// when it marshals.
class TokenLoan {
public:
    explicit TokenLoan(IClientSecurityContext* context)
        : context_(context), token_(taken(context)), block_(token_.bytes(), token_.size()) {
        block_.wr_ptr(token_.size());
    }
    ~TokenLoan() {
        try {
            if (context_) context_->freeToken(&token_.data, token_.length);
        } catch (...) {
            // Runs while a failure may be leaving the request.
        }
    }
    TokenLoan(const TokenLoan&) = delete;
    TokenLoan& operator=(const TokenLoan&) = delete;

    ACE_Message_Block* block() { return &block_; }

private:
    struct Token {
        void* data = nullptr;
        int32_t length = 0;
        const char* bytes() const { return static_cast<const char*>(data); }
        size_t size() const { return data && length > 0 ? static_cast<size_t>(length) : 0; }
    };
    static Token taken(IClientSecurityContext* context) {
        Token token;
        if (context) context->getToken(&token.data, &token.length);
        return token;
    }

    IClientSecurityContext* context_;
    Token token_;
    ACE_Message_Block block_;
};

}  // namespace kelo

#endif
