// The generated C++ message on its own: construction, the setters and
// getters of every member, copy, assignment (also to itself) and
// destruction, built against the stack's kelo.h and libkelocpp; and a
// failed KELO_ASSERT, which the generated code's checks rely on.
#include "CppQuoteFields.h"

#include <cstdio>

int main() {
    CppQuote quote;
    const std::string empty = describe(quote);
    fillQuote(quote);
    CppQuote copy(quote);
    CppQuote assigned;
    assigned = quote;
    assigned = assigned;
    quote.setsymbol("changed");
    std::printf("empty: %s\ncopy: %s\nassigned: %s\noriginal: %s\n", empty.c_str(), describe(copy).c_str(),
                describe(assigned).c_str(), describe(quote).c_str());
    try {
        KELO_ASSERT(KELO_NULL_PTR != quote.getvenue());
        std::printf("assert: passed\n");
    } catch (const KeloException& e) {
        std::printf("assert: %d %s\n", static_cast<int>(e.getErrorCode()), e.getMessage());
    }
    return 0;
}
