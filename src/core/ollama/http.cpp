#include "core/ollama/http.h"

#include "core/text/unicode.h"

#include <exception>
#include <stdexcept>

namespace quillory::ollama_http {
namespace {

void initialiseOnce() {
    static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (code != CURLE_OK) throw std::runtime_error(curl_easy_strerror(code));
}

// The body read so far, and what appending to it threw: nothing may unwind through
// libcurl, so the failure waits here until the transfer has returned.
struct Body {
    std::string text;
    std::exception_ptr thrown;
};

std::size_t append(char* data, std::size_t size, std::size_t count, void* user) noexcept {
    auto& body = *static_cast<Body*>(user);
    try {
        body.text.append(data, size * count);
        return size * count;
    } catch (...) {
        body.thrown = std::current_exception();
        return 0;
    }
}

}  // namespace

Easy request(const std::string& url) {
    initialiseOnce();
    Easy easy(curl_easy_init());
    if (!easy) throw std::runtime_error("could not start an HTTP request");
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http");
    // A desktop's http_proxy must not capture loopback traffic.
    curl_easy_setopt(e, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(e, CURLOPT_PROXY, "");
    // Time-outs from several threads must not use signals.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    return easy;
}

std::string jsonText(const nlohmann::ordered_json& body) {
    return body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Headers postJson(CURL* easy, const std::string& body) {
    curl_slist* list = curl_slist_append(nullptr, "Content-Type: application/json");
    // Bodies over 1 KiB would otherwise wait a second for a "100 Continue" the server never sends.
    if (list) list = curl_slist_append(list, "Expect:");
    Headers headers(list);
    if (!headers) throw std::runtime_error("could not start an HTTP request");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    return headers;
}

std::optional<std::string> serverWords(const std::string& body) {
    // The most of them that an owner is shown.
    constexpr std::size_t limit = 1000;
    const nlohmann::json reply = nlohmann::json::parse(body, nullptr, false);
    if (!reply.is_object()) return std::nullopt;
    const auto error = reply.find("error");
    if (error == reply.end() || !error->is_string()) return std::nullopt;
    std::string words = text::trimmed(error->get_ref<const std::string&>());
    if (words.empty()) return std::nullopt;
    if (words.size() > limit) {
        std::size_t cut = limit;
        while (cut > 0 && (static_cast<unsigned char>(words[cut]) & 0xC0) == 0x80) --cut;
        words.resize(cut);
        words += "\u2026";
    }
    return words;
}

std::string describe(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_CONNECT:
        return "Could not connect to the server.";
    case CURLE_OPERATION_TIMEDOUT:
        return "The request timed out.";
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return "The network connection was lost.";
    default:
        return curl_easy_strerror(code);
    }
}

std::optional<Reply> perform(CURL* easy) {
    Body body;
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, append);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    const CURLcode result = curl_easy_perform(easy);
    if (body.thrown) std::rethrow_exception(body.thrown);
    if (result != CURLE_OK) return std::nullopt;
    Reply reply;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &reply.status);
    reply.body = std::move(body.text);
    return reply;
}

}  // namespace quillory::ollama_http
