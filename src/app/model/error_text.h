// The text an owner reads for a failure the model caught.
#pragma once

#include <QString>

#include <exception>

namespace quillory {

inline QString described(const std::exception& error) { return QString::fromStdString(error.what()); }

}  // namespace quillory
