// An X display forwarded as ssh -X forwards one: it listens on a TCP port of this machine
// (localhost:N, the first N from 10 that is free) and relays every connection made there to the
// X display that $DISPLAY names, over its Unix socket. The X server knows each client that comes
// this way as this process, as it knows the programs of another machine as the local ssh.
//   x_forwarder
// Once it listens it writes "display localhost:N" on a line of its own. It ends when its
// standard input closes or it is killed.
#include "platform/x11/display_socket.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// The X server of $DISPLAY (":M" or ":M.S"), reached as XCB reaches it: its abstract socket,
// else the one in /tmp/.X11-unix. -1 when neither answers.
int connectToDisplay() {
    const char* display = std::getenv("DISPLAY");
    if (!display || display[0] != ':') return -1;
    const int number = std::atoi(display + 1);
    for (const bool abstract : {true, false}) {
        const quillory::x11::DisplaySocket address(number, abstract);
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && connect(fd, address.get(), address.length) == 0) return fd;
        if (fd >= 0) close(fd);
    }
    return -1;
}

// Bytes read from one side and not yet written to the other.
struct Direction {
    int from = -1, to = -1;
    std::string pending;
    bool ended = false;  // `from` has no more to give
};

// One forwarded client: its connection here and the one to the X server. It ends once either
// side hung up and what it sent was passed on, or a side can take no more.
struct Relay {
    Direction toServer, toClient;
    bool broken = false;
    ~Relay() {
        close(toServer.from);
        close(toServer.to);
    }
    bool done() const {
        return broken || (toServer.ended && toServer.pending.empty()) || (toClient.ended && toClient.pending.empty());
    }
};

void nonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

}  // namespace

int main() {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int number = 10;
    for (; number < 100; ++number) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(std::uint16_t(6000 + number));
        if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
    }
    if (number == 100 || listen(listener, 16) != 0) {
        std::fprintf(stderr, "x_forwarder: no port free\n");
        return 1;
    }
    std::cout << "display localhost:" << number << std::endl;

    std::vector<std::unique_ptr<Relay>> relays;
    char buffer[65536];
    for (;;) {
        std::vector<pollfd> watched{{STDIN_FILENO, POLLIN, 0}, {listener, POLLIN, 0}};
        for (const auto& relay : relays) {
            for (Direction* d : {&relay->toServer, &relay->toClient}) {
                watched.push_back({d->from, short(d->ended || d->pending.size() > sizeof buffer ? 0 : POLLIN), 0});
                watched.push_back({d->to, short(d->pending.empty() ? 0 : POLLOUT), 0});
            }
        }
        if (poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return 1;
        }
        if (watched[0].revents) {
            if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) return 0;
        }
        if (watched[1].revents & POLLIN) {
            const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            const int server = client >= 0 ? connectToDisplay() : -1;
            if (server >= 0) {
                auto relay = std::make_unique<Relay>();
                nonBlocking(client);
                nonBlocking(server);
                relay->toServer.from = relay->toClient.to = client;
                relay->toServer.to = relay->toClient.from = server;
                relays.push_back(std::move(relay));
            } else if (client >= 0) {
                close(client);
            }
            continue;  // the watched list no longer matches the relays
        }
        std::size_t at = 2;
        for (const auto& relay : relays) {
            for (Direction* d : {&relay->toServer, &relay->toClient}) {
                if (watched[at++].revents && !d->ended) {
                    const ssize_t n = read(d->from, buffer, sizeof buffer);
                    if (n > 0) d->pending.append(buffer, std::size_t(n));
                    else if (n == 0 || (errno != EAGAIN && errno != EINTR)) d->ended = true;
                }
                if (watched[at++].revents && !d->pending.empty()) {
                    const ssize_t n = send(d->to, d->pending.data(), d->pending.size(), MSG_NOSIGNAL);
                    if (n > 0) d->pending.erase(0, std::size_t(n));
                    else if (errno != EAGAIN && errno != EINTR) relay->broken = true;
                }
            }
        }
        std::erase_if(relays, [](const std::unique_ptr<Relay>& relay) { return relay->done(); });
    }
}
