/*
 * Converts a QVariant read from the settings into one requested type, going by its Qt meta type id
 * instead of Qt's lenient conversions. A variant of a numeric type is taken as it is, a text
 * variant is handed to NumberText, and any other type yields none. The helpers below sort meta
 * type ids into integer, number and text, and each reader checks those classes before converting.
 */
#include "app/model/setting_value.h"

#include "app/model/number_text.h"

#include <cmath>
#include <limits>

namespace quillory::SettingValue {

namespace {

bool isIntegerType(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

bool isNumberType(const QVariant& value) {
    const int type = value.metaType().id();
    return type == QMetaType::Double || type == QMetaType::Float || isIntegerType(value);
}

bool isText(const QVariant& value) { return value.metaType().id() == QMetaType::QString; }

}  // namespace

std::optional<double> number(const QVariant& value) {
    if (isNumberType(value)) {
        const double number = value.toDouble();
        // A numeric variant holding infinity or NaN is reported as missing rather than passed on.
        if (std::isfinite(number)) return number;
        return std::nullopt;
    }
    if (isText(value)) return NumberText::number(value.toString().toStdString());
    return std::nullopt;
}

std::optional<int> integer(const QVariant& value) {
    // Both integer variants and text are read as long long first, so that one range check serves
    // both: 3000000000 is above the int maximum of 2147483647 and gives none rather than a wrapped
    // value.
    std::optional<long long> whole;
    if (isIntegerType(value)) {
        bool ok = false;
        const long long read = value.toLongLong(&ok);
        if (ok) whole = read;
    } else if (isText(value)) {
        whole = NumberText::integer(value.toString().toStdString());
    }
    if (!whole || *whole < std::numeric_limits<int>::min() || *whole > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(*whole);
}

std::optional<bool> boolean(const QVariant& value) {
    // Text counts only as exactly "true" or "false" in lower case; "True", "1" or "yes" give none.
    if (value.metaType().id() == QMetaType::Bool) return value.toBool();
    if (isText(value)) {
        const QString text = value.toString();
        if (text == QLatin1String("true")) return true;
        if (text == QLatin1String("false")) return false;
    }
    return std::nullopt;
}

std::optional<QString> string(const QVariant& value) {
    if (isText(value)) return value.toString();
    return std::nullopt;
}

std::optional<QStringList> strings(const QVariant& value) {
    // QSettings writes an empty list as "@Invalid()", which reads back as an invalid value.
    if (!value.isValid()) return QStringList();
    if (value.metaType().id() == QMetaType::QStringList) return value.toStringList();
    if (isText(value)) return QStringList{value.toString()};
    // Every item of a QVariantList must be text: one item of another type rejects the whole list.
    if (value.metaType().id() == QMetaType::QVariantList) {
        QStringList list;
        for (const QVariant& item : value.toList()) {
            if (!isText(item)) return std::nullopt;
            list.append(item.toString());
        }
        return list;
    }
    return std::nullopt;
}

}  // namespace quillory::SettingValue
