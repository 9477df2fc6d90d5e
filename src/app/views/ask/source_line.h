// The line above the evidence cards of the Ask lens: how many moments the answer was drawn
// from, from which day (all history, today or a named day) and, when one was chosen, from
// which application. Each of its twelve forms is one translatable sentence.
#pragma once

#include <QCoreApplication>
#include <QString>

#include <cstddef>
#include <optional>
#include <string>

namespace quillory {

class SourceLine {
    Q_DECLARE_TR_FUNCTIONS(SourceLine)

public:
    // `count` pieces of evidence, asked with the day filter `day` (the start of a local day,
    // none for all history) and the application filter `app`; `now` decides what is today.
    static QString text(std::size_t count, std::optional<double> day, const std::optional<std::string>& app, double now);
};

}  // namespace quillory
