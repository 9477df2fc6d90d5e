// The order in which the lines of a screen are kept: columns left to right, each top to
// bottom, found from where the lines lie alone. A screen read whole and one read again in a
// few places then give the same order, which the recognition engine's own block order (it
// splits indented code into blocks of its own) would not.
#pragma once

#include "core/imaging/page_text.h"

#include <vector>

namespace quillory::ReadingOrder {

// The lines in reading order: a set of lines is split at the widest gap that runs through
// all of it, down the set when the parts stand side by side (columns, the left one first),
// else across it (rows, the top one first), and each part again; lines that no gap parts
// follow one another by their top, then their left edge.
std::vector<TextLine> arranged(std::vector<TextLine> lines);

}  // namespace quillory::ReadingOrder
