// A peer's body length is checked before it reaches the caller's buffer or
// the allocator. Run under an address-space limit of 256 MiB (the plain
// build) or with AddressSanitizer watching every byte outside the buffers.
#include "ank/base/tests/InChild.h"
#include "ank/base/msg/qrt_header.h"
#include "ank/base/support/qrt_log.h"
#include "ank/base/sock/sockets.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<char> headerDeclaring(uint32_t length) {
    QrtHeader header{};
    header.opCode = 1;
    initHeader_(&header);
    header.length = length;
    std::vector<char> wire(QRT_HEADER_MAX);
    EXPECT_EQ(encodeMsgHeader_(wire.data(), &header), 1);
    wire.resize(static_cast<size_t>(getHdrSize_()));
    return wire;
}

TEST(HeaderMend, BodyLongerThanTheBufferIsRefusedBeforeTheRead) {
    ankbase_test::runInChild([] {
        unsetenv("QRT_STRICT_CHECKING");
        unsetenv("QRT_SECURE_COMM");
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        std::vector<char> peer(200, 'p');
        ASSERT_EQ(write(fds[1], peer.data(), peer.size()), 200);
        QrtHeader header{};
        initHeader_(&header);
        header.length = 200;
        // A heap buffer of exactly 128 bytes: the sanitizer sees any byte
        // written past it.
        char* buffer = static_cast<char*>(std::malloc(128));
        std::memset(buffer, 'b', 128);
        XDR xdrs;
        xdrmem_create(&xdrs, buffer, 128, XDR_DECODE);
        qserrno = 0;
        EXPECT_EQ(readDecodeMsg_(fds[0], buffer, &header, nb_read_fix, &xdrs, nullptr, nullptr, nullptr), -1);
        EXPECT_EQ(qserrno, 84);
        EXPECT_EQ(std::string(buffer, 128), std::string(128, 'b')) << "nothing was read";
        std::free(buffer);
        close(fds[0]);
        close(fds[1]);
    });
}

TEST(HeaderMend, HugeBodyLengthIsRefusedBeforeAllocation) {
    ankbase_test::runInChild([] {
        unsetenv("QRT_STRICT_CHECKING");
        unsetenv("QRT_SECURE_COMM");
#ifndef __SANITIZE_ADDRESS__  // the sanitizer maps its shadow memory beyond any such limit
        struct rlimit limit = {256u << 20, 256u << 20};
        ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
#endif
        const uint32_t lengths[] = {0x7fffffffu, 0x80000000u, 268435457u};
        for (uint32_t length : lengths) {
            int pair[2];
            ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
            std::vector<char> wire = headerDeclaring(length);
            ASSERT_EQ(write(pair[1], wire.data(), wire.size()), static_cast<ssize_t>(wire.size()));
            int got = 0;
            qserrno = 0;
            EXPECT_EQ(recvMsgBody_(pair[0], &got), nullptr);
            EXPECT_EQ(qserrno, 84) << length;
            EXPECT_EQ(got, -1);
            close(pair[0]);
            close(pair[1]);
        }
        // A body within the bound arrives whole.
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        std::vector<char> wire = headerDeclaring(5);
        wire.insert(wire.end(), {'h', 'e', 'l', 'l', 'o'});
        ASSERT_EQ(write(pair[1], wire.data(), wire.size()), static_cast<ssize_t>(wire.size()));
        int got = 0;
        char* body = recvMsgBody_(pair[0], &got);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(got, 5);
        EXPECT_EQ(std::string(body, 5), "hello");
        std::free(body);
        close(pair[0]);
        close(pair[1]);
    });
}

}  // namespace
