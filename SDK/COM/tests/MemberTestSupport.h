#ifndef SDK_COM_TESTS_MEMBERTESTSUPPORT_H
#define SDK_COM_TESTS_MEMBERTESTSUPPORT_H

/* The server as a client meets it: the built module registered under the
 * test's KELO_SYSCONF, its objects made by COM activation. */

#include <gtest/gtest.h>

#include <string>

#include "SDK/base/public/IDataStreams.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/COM/tests/ModuleSupport.h"
#include "SDK/COM/tests/ServerTestSupport.h"

namespace kelocom_test {

// Once per test program (each CTest case runs in a program of its own).
inline void registerServer() {
    static const HRESULT registered = ServerModule::get().registerServer();
    ASSERT_EQ(S_OK, registered);
}

// A new object of class Impl from the registered server, and Impl itself.
template <class Impl>
Impl* activate(Held<typename Impl::DefaultInterface>& holder) {
    registerServer();
    EXPECT_EQ(S_OK, CoCreateInstance(Impl::coclassDesc().clsid, nullptr, CLSCTX_ALL, Impl::defaultDesc().iid,
                                     holder.out()));
    return dynamic_cast<Impl*>(holder.get());
}

// The octets a kelobase output stream holds when nothing was written.
inline uint32_t emptyStreamSize() {
    KeloObjectUnknown* made = nullptr;
    keloAllocateOutputStream(&made);
    kelo::IOutputStream* stream = nullptr;
    made->QueryInterface(__uuidofIOutputStream(), reinterpret_cast<void**>(&stream));
    uint32_t size = 0;
    stream->getSize(&size);
    stream->Release();
    made->Release();
    return size;
}

inline std::string text(BSTR value) { return value ? BstrToUtf8(value) : "(null)"; }

}  // namespace kelocom_test

#endif
