// The values the C++ client sends and the answer the C++ service gives:
// every member of the generated CppQuote, each changed by the service, so
// the answer shows that every member travelled both ways.
#include "CppQuote.h"

#include <string>

inline std::string textOf(const char* text) { return text ? text : "(null)"; }

inline void fillQuote(CppQuote& quote) {
    quote.setcount(-7);
    quote.setlots(4000000000u);
    quote.setratio(0.5f);
    quote.setprice(101.25);
    quote.setfirm(true);
    quote.setside('B');
    quote.setvolume(-9000000000LL);
    quote.setserial(18000000000000000000ULL);
    quote.setsymbol("ACME");
    quote.settick(-12);
    quote.setstep(12);
}

inline void answerQuote(CppQuote& quote) {
    quote.setcount(quote.getcount() + 1);
    quote.setlots(quote.getlots() + 1);
    quote.setratio(quote.getratio() * 2);
    quote.setprice(quote.getprice() * 2);
    quote.setfirm(!quote.getfirm());
    quote.setside(static_cast<char>(quote.getside() + 1));
    quote.setvolume(quote.getvolume() - 1);
    quote.setserial(quote.getserial() + 1);
    quote.setsymbol((textOf(quote.getsymbol()) + "!").c_str());
    quote.settick(static_cast<short>(quote.gettick() - 1));
    quote.setstep(static_cast<short>(quote.getstep() + 1));
}

// One line naming every member's value; a text never set shows as (null).
inline std::string describe(const CppQuote& quote) {
    return std::to_string(quote.getcount()) + " " + std::to_string(quote.getlots()) + " " +
           std::to_string(quote.getratio()) + " " + std::to_string(quote.getprice()) + " " +
           (quote.getfirm() ? "true" : "false") + " " + std::to_string(static_cast<int>(quote.getside())) + " " + std::to_string(quote.getvolume()) +
           " " + std::to_string(quote.getserial()) + " " + textOf(quote.getsymbol()) + " " + textOf(quote.getvenue()) +
           " " + std::to_string(quote.gettick()) + " " + std::to_string(quote.getstep());
}
