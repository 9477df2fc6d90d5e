// The libcurl set-up every request to the server shares. Private to the client.
#pragma once

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

namespace quillory::ollama_http {

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Headers = std::unique_ptr<curl_slist, ListDeleter>;

// A handle for `url` that never goes through a proxy and never raises signals.
Easy request(const std::string& url);

// The text of a request body. Keys keep their order; broken UTF-8 (text read off the
// screen may hold some) is sent repaired rather than not at all.
std::string jsonText(const nlohmann::ordered_json& body);

// Makes `easy` a POST of `body` as JSON. The body must outlive the transfer.
Headers postJson(CURL* easy, const std::string& body);

// The server's own words in the body of a refusal ({"error": "..."}), trimmed and cut to a
// readable length; none when it gave none.
std::optional<std::string> serverWords(const std::string& body);

// What an owner reads when a transfer fails.
std::string describe(CURLcode code);

struct Reply {
    long status = 0;
    std::string body;
};

// Runs a whole transfer; none when it fails (no connection, time-out, broken reply). What
// reading the body throws (out of memory) is thrown once the transfer has returned.
std::optional<Reply> perform(CURL* easy);

}  // namespace quillory::ollama_http
