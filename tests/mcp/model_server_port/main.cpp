// quillory-mcp as the tests run it against a fake model server: the server's loopback port
// comes from QUILLORY_OLLAMA_PORT. The shipped program always asks the local Ollama at its
// usual port.
#include "core/ollama/ollama.h"
#include "mcp/meaning.h"
#include "mcp/server.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

int main(int argc, char** argv) {
    if (const char* text = std::getenv("QUILLORY_OLLAMA_PORT")) {
        const std::string_view digits(text);
        unsigned port = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
        if (error == std::errc() && end == digits.data() + digits.size() && port >= 1 && port <= 65535) {
            quillory::Ollama::Endpoint endpoint;
            endpoint.port = static_cast<std::uint16_t>(port);
            quillory::mcp::Tools::useModelServer(quillory::Ollama(endpoint));
        }
    }
    return quillory::mcp::Server::main(argc, argv);
}
