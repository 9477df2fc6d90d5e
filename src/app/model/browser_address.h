// Asks the web browser in front for the address of the page it shows, over the accessibility
// bus, and remembers for the life of the process the browsers that will not say.
#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillory {

class BrowserAddress {
public:
    // Whether `bundle` (a desktop-file id) is a browser this reader knows how to ask.
    static bool knows(const QString& bundle);

    // The http or https address of the front page of browser `bundle` named `name`; none when
    // it has none, refuses, or does not answer within 4 seconds. Never throws.
    QCoro::Task<std::optional<QString>> address(QString bundle, QString name);

    // Names of the browsers that refused, in the order of their first refusal, each once.
    QStringList refusedNames() const { return refusedNames_; }

private:
    QStringList refused_;
    QStringList refusedNames_;
};

}  // namespace quillory
