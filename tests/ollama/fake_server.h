// A scripted HTTP server on a free loopback port, standing in for the model server.
// Each connection is served on its own thread by the test's handler; every wait is bounded
// and ends early when the client hangs up or the server is destroyed.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quillory::testing {

struct Request {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string body;
};

class Exchange {
public:
    Exchange(int socket, const std::atomic<bool>& stopping, Request request)
        : socket_(socket), stopping_(stopping), request_(std::move(request)) {}

    const Request& request() const { return request_; }

    // A whole reply with a length.
    void reply(int status, std::string_view body, std::string_view type = "application/json");
    // Starts a chunked reply; send() adds to it.
    void begin(int status = 200, std::string_view type = "application/x-ndjson");
    // False once the client has gone.
    bool send(std::string_view text);
    // Waits up to `time`; false when the client hung up (or the server stopped) meanwhile.
    bool pause(std::chrono::milliseconds time);
    bool clientGone();
    // Ends a chunked reply; the server calls it after the handler.
    void finish();

private:
    bool write(std::string_view bytes);

    int socket_;
    const std::atomic<bool>& stopping_;
    Request request_;
    bool chunked_ = false;
};

class FakeServer {
public:
    using Handler = std::function<void(Exchange&)>;

    explicit FakeServer(Handler handler);
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    std::uint16_t port() const { return port_; }
    // Requests received so far.
    std::vector<Request> requests() const;
    // Waits (at most 10 s) until `count` exchanges have finished; false when they have not.
    bool waitForFinished(int count = 1);

    // A loopback port that nothing listens on.
    static std::uint16_t unusedPort();

private:
    void acceptLoop();
    void serve(int socket);

    Handler handler_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::condition_variable finishedChanged_;
    std::vector<Request> requests_;
    int finished_ = 0;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

}  // namespace quillory::testing
