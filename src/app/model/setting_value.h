// Reading a stored setting strictly as the type its key needs. A value of another type counts
// as missing, and so does text that is not wholly a value of that type ("30 s" is no number)
// or a number that is not finite.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace quillory::SettingValue {

std::optional<double> number(const QVariant& value);
// A whole number within the range of int.
std::optional<int> integer(const QVariant& value);
// true or false, or the texts "true" and "false" an INI file holds.
std::optional<bool> boolean(const QVariant& value);
std::optional<QString> string(const QVariant& value);
// A list of texts; an INI file gives back a list of one as that one text, and an empty list
// as an invalid value.
std::optional<QStringList> strings(const QVariant& value);

}  // namespace quillory::SettingValue
