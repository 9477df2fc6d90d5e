#include "core/store/store_error.h"
#include "mcp/tools.h"

namespace quillory::mcp::Tools {

std::string day(const JSON&, HistoryStore&) {
    throw StoreError("screen_history_day is not available in this version of quillory-mcp.");
}

}  // namespace quillory::mcp::Tools
