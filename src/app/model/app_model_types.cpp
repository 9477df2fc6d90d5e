#include "app/model/app_model_types.h"

#include <QCoreApplication>

namespace quillory {

QString Lens::rawValue() const {
    switch (value_) {
    case moments: return QStringLiteral("moments");
    case timeline: return QStringLiteral("timeline");
    case ask: return QStringLiteral("ask");
    }
    return {};
}

std::optional<Lens> Lens::named(const QString& rawValue) {
    for (const Case lens : allCases) {
        if (Lens(lens).rawValue() == rawValue) return Lens(lens);
    }
    return std::nullopt;
}

QString Lens::help() const {
    switch (value_) {
    case moments: return QCoreApplication::translate("AppModel", "One screenshot at a time");
    case timeline: return QCoreApplication::translate("AppModel", "The day grouped into stretches of work");
    case ask: return QCoreApplication::translate("AppModel", "Ask a question and get the moments that answer it");
    }
    return {};
}

std::optional<FirstRun> FirstRun::named(const QString& name) {
    if (name == QLatin1String("permission")) return FirstRun(permission);
    if (name == QLatin1String("reopen")) return FirstRun(reopen);
    if (name == QLatin1String("ready")) return FirstRun(ready);
    if (name == QLatin1String("waiting") || name == QLatin1String("self")) return FirstRun(waiting);
    return std::nullopt;
}

}  // namespace quillory
