/*
 * Reads snapshot-mode options from an argument list by plain lookup. value() returns the argument
 * after the first occurrence of an option. The typed readers parse that text with NumberText or
 * exact comparisons and fall back to none or a fixed default. The scale option is split on ':'
 * again by each reader that needs it. note() appends to a log only when both --snapshot and --demo
 * are given.
 */
#include "app/model/snapshot.h"

#include "app/model/number_text.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>

namespace quillory::Snapshot {

namespace {

std::optional<double> numberOf(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    return NumberText::number(text->toStdString());
}

QStringList scalePieces(const QStringList& arguments) {
    // An absent option yields an empty string and so no pieces. Because empty parts are skipped,
    // ":10" gives only ["10"], which scale() reads as N = 10 and scaleInterval() as 30.
    return value(QStringLiteral("--snapshot-scale"), arguments).value_or(QString()).split(u':', Qt::SkipEmptyParts);
}

}  // namespace

QStringList arguments() { return QCoreApplication::arguments(); }

std::optional<QString> value(const QString& option, const QStringList& arguments) {
    const qsizetype at = arguments.indexOf(option);
    // An option that is the last argument has no value and gives none.
    if (at < 0 || at + 1 >= arguments.size()) return std::nullopt;
    return arguments.at(at + 1);
}

bool flag(const QString& option, const QStringList& arguments) { return arguments.contains(option); }

std::optional<std::int64_t> scale(const QStringList& arguments) {
    const QStringList pieces = scalePieces(arguments);
    if (pieces.isEmpty()) return std::nullopt;
    return NumberText::integer(pieces.front().toStdString());
}

double scaleInterval(const QStringList& arguments) {
    const QStringList pieces = scalePieces(arguments);
    // For example, "500" gives 30, "500:0" and "500:x" give 30, and "500:2.5" gives 2.5.
    if (pieces.size() < 2) return 30;
    const auto seconds = NumberText::number(pieces.at(1).toStdString());
    return seconds && *seconds > 0 ? *seconds : 30;
}

std::optional<std::int64_t> dayShift(const QStringList& arguments) {
    const auto text = value(QStringLiteral("--snapshot-day"), arguments);
    if (!text) return std::nullopt;
    return NumberText::integer(text->toStdString());
}

QStringList shown(const QStringList& arguments) {
    return value(QStringLiteral("--snapshot-show"), arguments).value_or(QString()).split(u',', Qt::SkipEmptyParts);
}

std::optional<Appearance> appearance(const QStringList& arguments) {
    const auto text = value(QStringLiteral("--snapshot-appearance"), arguments);
    // An absent option compares unequal to both texts and falls through to none.
    if (text == QStringLiteral("light")) return Appearance::light;
    if (text == QStringLiteral("dark")) return Appearance::dark;
    return std::nullopt;
}

std::optional<double> timelineZoom(const QStringList& arguments) {
    return numberOf(value(QStringLiteral("--snapshot-zoom"), arguments));
}

double hold(const QStringList& arguments) {
    const auto seconds = numberOf(value(QStringLiteral("--snapshot-hold"), arguments));
    if (!seconds) return 1.5;
    // For example, 45 becomes 30 and -1 becomes 0.
    return std::clamp(*seconds, 0.0, 30.0);
}

void note(const QString& line, const QStringList& arguments) {
    // Outside demo mode a snapshot path is no snapshot run, so no log is written anywhere.
    const auto path = value(QStringLiteral("--snapshot"), arguments);
    if (!path || !flag(QStringLiteral("--demo"), arguments)) return;
    // The file is opened in append mode for each line, so the lines of successive runs with the
    // same path pile up in one .log file.
    QFile log(*path + QStringLiteral(".log"));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    log.write((line + u'\n').toUtf8());
}

}  // namespace quillory::Snapshot
