// The serving process of bench_calls:
//   bench_calls_peer <folder> <raw TCP port> <raw TLS port> <calls TCP port> <calls SSL port> <threads>
// The folder holds ca.pem, server.pem and key.pem. Raw listeners serve the
// raw baselines' commands (RawPeer.h), one thread per connection, over TCP
// and over TLS; messaging acceptors serve IBenchCalls (CallServer.h) over the
// TCP and the SSL driver, each with that many workers. Prints "ready" once
// all four listen and runs until its standard input closes.
#include "bench/BenchLogging.h"
#include "bench/calls/CallServer.h"
#include "messaging/core/ChannelAcceptor.h"
#include "messaging/core/IODriver.h"
#include "base/KeloI18n.h"
#include "bench/calls/RawPeer.h"
#include "bench/calls/RawTls.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// Accepts on 127.0.0.1:port and serves each connection in a thread of its
// own, over TLS when a context is given. The listening socket, or -1.
int serveRaw(int port, SSL_CTX* tls) {
    const int listener = bench::listenLoopback(port);
    if (listener < 0) return -1;
    std::thread([listener, tls] {
        for (;;) {
            int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            bench::noDelay(fd);
            std::thread([fd, tls] {
                if (tls) {
                    bench::RawTlsStream stream(tls, fd, true);
                    if (stream.ok()) bench::serveRawCommands(stream);
                } else {
                    bench::RawSocketStream stream(fd);
                    bench::serveRawCommands(stream);
                }
            }).detach();
        }
    }).detach();
    return listener;
}

// A messaging acceptor named "bench-peer" on the driver, serving calls.
tranzo::ChannelAcceptor* serveCalls(tranzo::IODriver* io, const char* driverName, const char* port,
                                    bench::CallServer& server) {
    const std::string url = std::string("tranzo:") + driverName + "||127.0.0.1:" + port;
    tranzo::ChannelAcceptor* acceptor = new tranzo::ChannelAcceptor(url.c_str(), "bench-peer", io);
    acceptor->addHandler(&server);
    if (acceptor->accept(0) != 0) {
        std::fprintf(stderr, "bench_calls_peer: cannot accept on %s\n", url.c_str());
        return nullptr;
    }
    return acceptor;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: bench_calls_peer <folder> <raw TCP port> <raw TLS port> <calls TCP port> "
                             "<calls SSL port> <threads>\n");
        return 64;
    }
    setvbuf(stdout, nullptr, _IOLBF, 0);
    bench::logToStandardError();
    KeloI18n::instance()->init(0, nullptr);
    const std::string folder = argv[1];
    const int threads = std::atoi(argv[6]);

    SSL_CTX* tls = bench::tlsServerContext(folder + "/server.pem", folder + "/key.pem");
    if (!tls || serveRaw(std::atoi(argv[2]), nullptr) < 0 || serveRaw(std::atoi(argv[3]), tls) < 0) {
        std::fprintf(stderr, "bench_calls_peer: the raw listeners did not start\n");
        return 1;
    }
    const std::string sslArgument =
        "SSL[CERTIFICATE=" + folder + "/server.pem,PRIVATE_KEY=" + folder + "/key.pem]";
    tranzo::IODriver tcp(threads, "TCPIPv4", nullptr, nullptr);
    tranzo::IODriver ssl(threads, "TCPIPv4SSL", sslArgument.c_str(), nullptr);
    static bench::CallServer server;
    tranzo::ChannelAcceptor* tcpAcceptor = serveCalls(&tcp, "TCPIPv4", argv[4], server);
    tranzo::ChannelAcceptor* sslAcceptor = serveCalls(&ssl, "TCPIPv4SSL", argv[5], server);
    if (!tcpAcceptor || !sslAcceptor) return 1;
    std::printf("ready\n");

    char byte;
    while (::read(0, &byte, 1) > 0) {
    }
    for (tranzo::ChannelAcceptor* acceptor : {tcpAcceptor, sslAcceptor}) {
        acceptor->cancel();
        acceptor->destroy();
    }
    server.finish();
    // The raw threads still block in their sockets: leave without waiting for them.
    std::fflush(stdout);
    std::_Exit(0);
}
