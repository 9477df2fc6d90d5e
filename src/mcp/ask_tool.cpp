#include "core/store/store_error.h"
#include "mcp/tools.h"

namespace quillory::mcp::Tools {

std::string ask(const JSON&, HistoryStore&) {
    throw StoreError("ask_screen_history is not available in this version of quillory-mcp.");
}

}  // namespace quillory::mcp::Tools
