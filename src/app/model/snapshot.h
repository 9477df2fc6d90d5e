// The launch options of snapshot mode and the neighbouring options that several parts of the
// application read ("--snapshot-engine", "--snapshot-meaning", the scale library). Each reader
// looks at the arguments every time it is called: the process's own by default, or a given
// list (the model reads the list its services were made with).
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace quillory {

namespace Snapshot {

enum class Appearance { light, dark };

// The process's arguments, the program's path first.
QStringList arguments();

// The argument after the first occurrence of `option` (whatever it is, even "--x"); none when
// the option is absent or last.
std::optional<QString> value(const QString& option, const QStringList& arguments = Snapshot::arguments());
// Whether `option` is among the arguments (a flag such as "--demo").
bool flag(const QString& option, const QStringList& arguments = Snapshot::arguments());

// "--snapshot-scale N" or "N:S": N, when the first piece is a whole number.
std::optional<std::int64_t> scale(const QStringList& arguments = Snapshot::arguments());
// S of "N:S" when it is a number above 0; otherwise 30 seconds.
double scaleInterval(const QStringList& arguments = Snapshot::arguments());
// "--snapshot-day": a whole number of days with an optional sign.
std::optional<std::int64_t> dayShift(const QStringList& arguments = Snapshot::arguments());
// "--snapshot-show": its words between commas, as written; empty pieces dropped.
QStringList shown(const QStringList& arguments = Snapshot::arguments());
// "--snapshot-appearance": exactly "light" or "dark".
std::optional<Appearance> appearance(const QStringList& arguments = Snapshot::arguments());
// "--snapshot-zoom": a number.
std::optional<double> timelineZoom(const QStringList& arguments = Snapshot::arguments());
// "--snapshot-hold" in seconds: 1.5 when absent or not a number, else clamped to 0...30.
double hold(const QStringList& arguments = Snapshot::arguments());

// Appends the line and a line feed to the log beside the snapshot ("--snapshot" plus ".log").
// Only a demo run with a snapshot path keeps one; failures are ignored.
void note(const QString& line, const QStringList& arguments = Snapshot::arguments());

}  // namespace Snapshot
}  // namespace quillory
