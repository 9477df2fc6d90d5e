/*
 * Serves scripted HTTP on a free loopback port for tests. An acceptor thread polls the listening
 * socket and gives each connection its own thread, which reads one request, records it, runs the
 * test's handler with an Exchange, ends any chunked reply and closes the socket. The recorded
 * requests, the count of finished connections and the thread list are shared under one mutex; the
 * stopping flag is shared by reference with every Exchange so that waits end when the server is
 * destroyed.
 */
#include "fake_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace quillory::testing {
namespace {

using namespace std::chrono_literals;

// Port 0 lets the system choose a free port.
sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Header names are stored lower-cased so a test can look them up whatever case the client used.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Statuses without their own phrase get a generic one; clients read only the number.
const char* reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// Reads one request; false when the client sent none within a few seconds.
bool readRequest(int socket, const std::atomic<bool>& stopping, Request& request) {
    std::string data;
    char buffer[4096];
    std::size_t headerEnd = std::string::npos;
    std::size_t length = 0;
    // Only idle polls of 50 ms are counted, so the request is given up after about five seconds
    // without data rather than five seconds in all.
    for (int waited = 0; waited < 100 && !stopping; ) {
        // The request is complete once the body after the blank line has reached the
        // Content-Length, which is 0 when that header is absent.
        if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + length) break;
        pollfd p{socket, POLLIN, 0};
        if (poll(&p, 1, 50) == 0) {
            ++waited;
            continue;
        }
        const ssize_t n = recv(socket, buffer, sizeof buffer, 0);
        // The client closed or the socket failed before sending a whole request.
        if (n <= 0) return false;
        data.append(buffer, static_cast<std::size_t>(n));
        // Headers are parsed once, when the blank line that ends them first arrives.
        if (headerEnd == std::string::npos && (headerEnd = data.find("\r\n\r\n")) != std::string::npos) {
            std::size_t lineEnd = data.find("\r\n");
            const std::string first = data.substr(0, lineEnd);
            const auto space = first.find(' ');
            request.method = first.substr(0, space);
            // The path is the text between the first and second spaces of the request line.
            request.path = first.substr(space + 1, first.find(' ', space + 1) - space - 1);
            while (lineEnd < headerEnd) {
                const std::size_t start = lineEnd + 2;
                lineEnd = data.find("\r\n", start);
                const std::string header = data.substr(start, lineEnd - start);
                const auto colon = header.find(':');
                // A header line without a colon is skipped.
                if (colon == std::string::npos) continue;
                std::string value = header.substr(colon + 1);
                value.erase(0, value.find_first_not_of(' '));
                request.headers[lower(header.substr(0, colon))] = value;
            }
            if (const auto it = request.headers.find("content-length"); it != request.headers.end()) {
                length = std::stoul(it->second);
            }
        }
    }
    // Reached also when the wait ran out or the server is stopping, so a partial request is never
    // handed to the handler.
    if (headerEnd == std::string::npos || data.size() < headerEnd + 4 + length) return false;
    request.body = data.substr(headerEnd + 4, length);
    return true;
}

}  // namespace

void Exchange::reply(int status, std::string_view body, std::string_view type) {
    // Each connection carries one request, so every reply asks the client to close.
    write("HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\nContent-Type: " +
          std::string(type) + "\r\nContent-Length: " + std::to_string(body.size()) +
          "\r\nConnection: close\r\n\r\n" + std::string(body));
}

void Exchange::begin(int status, std::string_view type) {
    chunked_ = true;
    write("HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\nContent-Type: " +
          std::string(type) + "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
}

// An empty text writes nothing, because a chunk of size zero would end a chunked body early.
bool Exchange::send(std::string_view text) {
    if (clientGone()) return false;
    if (text.empty()) return true;
    if (!chunked_) return write(text);
    char size[32];
    // Chunk sizes are written in hexadecimal, as chunked transfer encoding requires.
    std::snprintf(size, sizeof size, "%zx\r\n", text.size());
    return write(std::string(size) + std::string(text) + "\r\n");
}

void Exchange::finish() {
    if (chunked_ && !clientGone()) write("0\r\n\r\n");
}

// Waits in polls of 20 ms so a hangup or a stopping server is noticed within that time.
bool Exchange::pause(std::chrono::milliseconds time) {
    const auto until = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < until) {
        if (stopping_ || clientGone()) return false;
        pollfd p{socket_, POLLIN | POLLRDHUP, 0};
        poll(&p, 1, 20);
    }
    return !clientGone();
}

// No pending event means the client is still there; otherwise a hangup flag, or a peek that reads
// nothing, means it has gone. Peeking leaves any unread bytes in place.
bool Exchange::clientGone() {
    pollfd p{socket_, POLLIN | POLLRDHUP, 0};
    if (poll(&p, 1, 0) <= 0) return false;
    if (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) return true;
    char byte;
    return recv(socket_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
}

bool Exchange::write(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a signal that would
        // end the test program.
        const ssize_t n = ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The listener is bound before the acceptor starts, so port() is valid as soon as the constructor
// returns.
FakeServer::FakeServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 16) != 0) {
        throw std::runtime_error("the fake server could not listen");
    }
    socklen_t size = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

FakeServer::~FakeServer() {
    // The flag is set first so the acceptor and every pending wait end; the acceptor is joined
    // before the connections so no thread is added while they are joined.
    stopping_ = true;
    acceptor_.join();
    for (auto& connection : connections_) connection.join();
    close(listener_);
}

std::vector<Request> FakeServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool FakeServer::waitForFinished(int count) {
    std::unique_lock lock(mutex_);
    return finishedChanged_.wait_for(lock, 10s, [&] { return finished_ >= count; });
}

// The port was free when this socket was closed; nothing stops another program from taking it
// afterwards.
std::uint16_t FakeServer::unusedPort() {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
    close(s);
    return ntohs(address.sin_port);
}

void FakeServer::acceptLoop() {
    while (!stopping_) {
        pollfd p{listener_, POLLIN, 0};
        // Polls for 20 ms at a time so the stopping flag is checked often.
        if (poll(&p, 1, 20) <= 0) continue;
        const int socket = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0) continue;
        std::lock_guard lock(mutex_);
        connections_.emplace_back([this, socket] { serve(socket); });
    }
}

// The request is recorded before the handler runs, so requests() shows it even while a reply is
// still streaming.
void FakeServer::serve(int socket) {
    Request request;
    if (readRequest(socket, stopping_, request)) {
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        Exchange exchange(socket, stopping_, std::move(request));
        handler_(exchange);
        exchange.finish();
    }
    shutdown(socket, SHUT_WR);
    close(socket);
    std::lock_guard lock(mutex_);
    // A connection counts as finished even when no whole request arrived, so waitForFinished also
    // covers clients that hang up early.
    ++finished_;
    finishedChanged_.notify_all();
}

}  // namespace quillory::testing
