#ifndef SDK_BASE_ANK_H
#define SDK_BASE_ANK_H

#include "base/VorErrorInfo.h"
#include "solo/librud/rud.h"

#include <string>

namespace kelo {

// Finds the director's client-connect address for a cluster URL through the
// orchestration library: init opens a handle as the URL says (empty or blank:
// the library's default; "file://<path>" of an existing file; "master_list://"
// followed by a host list, AnkLibParamsArrayIPV4.h; any other form is
// refused), locateLUM asks for the registration "LUM_SDK" and gives its
// description. The destructor closes the handle. Failures are logged at ERROR
// and raised as API exceptions (0x86004EA2, 0x86004EA3, 0x86004E7A,
// 0x86004E84, 0x86004E83, 0x86004E82, 0x86004E7B).
class Ank {
public:
    explicit Ank(const std::string& clusterURL);
    ~Ank();
    Ank(const Ank&) = delete;
    Ank& operator=(const Ank&) = delete;

    // The text before the first "://" and the text after it; both are left
    // as they were when the URL has none.
    void crackCURL(std::string& scheme, std::string& rest) const;
    void init();
    void locateLUM(std::string& out);

private:
    [[noreturn]] void raiseError(int32_t code, const vor::ArgList& arguments, const char* fallback,
                                 long line) const;
    void openedOrRaise(long line);

    rud_handle* handle_ = nullptr;
    std::string clusterURL_;
};

}  // namespace kelo

#endif
