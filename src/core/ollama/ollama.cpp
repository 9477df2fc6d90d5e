#include "core/ollama/ollama.h"

#include "core/ollama/http.h"
#include "core/text/file_size.h"
#include "core/text/unicode.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillory {
namespace {

using nlohmann::json;

std::optional<std::int64_t> int64(const json& value) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return value.get<std::int64_t>();
    }
    // A whole number written with a fraction or exponent ("4.7e9") still counts.
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (std::trunc(d) == d && d >= -9.2233720368547758e18 && d < 9.2233720368547758e18) {
            return static_cast<std::int64_t>(d);
        }
    }
    return std::nullopt;
}

std::optional<std::vector<Ollama::Model>> decodeModels(const std::string& body) {
    const json reply = json::parse(body, nullptr, false);
    if (!reply.is_object()) return std::nullopt;
    const auto models = reply.find("models");
    if (models == reply.end() || !models->is_array()) return std::nullopt;
    std::vector<Ollama::Model> out;
    out.reserve(models->size());
    for (const auto& entry : *models) {
        if (!entry.is_object()) return std::nullopt;
        const auto name = entry.find("name");
        const auto size = entry.find("size");
        if (name == entry.end() || !name->is_string() || size == entry.end()) return std::nullopt;
        const auto bytes = int64(*size);
        if (!bytes) return std::nullopt;
        out.push_back({name->get<std::string>(), *bytes});
    }
    return out;
}

std::optional<std::vector<Vector>> decodeEmbeddings(const std::string& body, std::size_t count) {
    const json reply = json::parse(body, nullptr, false);
    if (!reply.is_object()) return std::nullopt;
    const auto embeddings = reply.find("embeddings");
    if (embeddings == reply.end() || !embeddings->is_array()) return std::nullopt;
    if (embeddings->size() != count) return std::nullopt;
    std::vector<Vector> out;
    out.reserve(count);
    for (const auto& embedding : *embeddings) {
        if (!embedding.is_array()) return std::nullopt;
        std::vector<float> values;
        values.reserve(embedding.size());
        for (const auto& value : embedding) {
            if (!value.is_number()) return std::nullopt;
            const double d = value.get<double>();
            // A number no float can hold is a broken reply, not an infinity.
            if (std::abs(d) > std::numeric_limits<float>::max()) return std::nullopt;
            values.push_back(static_cast<float>(d));
        }
        out.emplace_back(std::move(values));
    }
    return out;
}

}  // namespace

std::string Ollama::Model::label() const {
    return name + " \u00B7 " + text::formattedFileSize(bytes);
}

bool Ollama::Model::operator==(const Model& other) const {
    return bytes == other.bytes && text::canonicallyEqual(name, other.name);
}

std::string Ollama::host() const {
    return "http://127.0.0.1:" + std::to_string(endpoint_.port) + "/";
}

std::optional<std::vector<Ollama::Model>> Ollama::models() const {
    const auto easy = ollama_http::request(host() + "api/tags");
    curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS, 3000L);
    const auto reply = ollama_http::perform(easy.get());
    if (!reply || reply->status != 200) return std::nullopt;
    auto models = decodeModels(reply->body);
    if (!models) return std::nullopt;
    std::stable_sort(models->begin(), models->end(), [](const Model& a, const Model& b) {
        if (a.bytes != b.bytes) return a.bytes < b.bytes;
        return text::alphabeticallyBefore(a.name, b.name);
    });
    return models;
}

std::optional<std::vector<Vector>> Ollama::embed(const std::vector<std::string>& texts,
                                                 const std::string& model, double timeout) const {
    Embedding answered = embedding(texts, model, timeout);
    if (answered.trouble != Embedding::Trouble::none) return std::nullopt;
    return std::move(answered.vectors);
}

Ollama::Embedding Ollama::embedding(const std::vector<std::string>& texts, const std::string& model,
                                    double timeout) const {
    using Trouble = Embedding::Trouble;
    if (texts.empty()) return {};
    nlohmann::ordered_json ask;
    ask["model"] = model;
    ask["input"] = texts;
    const std::string body = ollama_http::jsonText(ask);

    const auto easy = ollama_http::request(host() + "api/embed");
    const auto headers = ollama_http::postJson(easy.get(), body);
    const double milliseconds = std::clamp(timeout * 1000.0, 1.0, 1e12);
    curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(milliseconds));
    const auto reply = ollama_http::perform(easy.get());
    if (!reply) return {{}, Trouble::notAnswering, {}};
    if (reply->status != 200) return {{}, Trouble::refused, ollama_http::serverWords(reply->body).value_or("")};
    auto vectors = decodeEmbeddings(reply->body, texts.size());
    if (!vectors) return {{}, Trouble::unusable, {}};
    return {std::move(*vectors), Trouble::none, {}};
}

std::string Ollama::withoutThinking(std::string_view text) {
    static constexpr std::string_view open = "<think>";
    static constexpr std::string_view close = "</think>";
    std::string rest(text);
    for (;;) {
        const auto start = rest.find(open);
        if (start == std::string::npos) break;
        const auto end = rest.find(close, start + open.size());
        if (end == std::string::npos) return rest.substr(0, start);
        rest.erase(start, end + close.size() - start);
    }
    return text::trimmed(rest);
}

}  // namespace quillory

std::size_t std::hash<quillory::Ollama::Model>::operator()(const quillory::Ollama::Model& model) const noexcept {
    const std::size_t name = std::hash<std::string>{}(quillory::text::nfc(model.name));
    const std::size_t bytes = std::hash<std::int64_t>{}(model.bytes);
    return name ^ (bytes + 0x9e3779b97f4a7c15ULL + (name << 6) + (name >> 2));
}
