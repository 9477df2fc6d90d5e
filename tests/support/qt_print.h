#pragma once
// How GoogleTest prints Qt values in failure messages and case names. One definition for every
// test binary, so that sources compiled together never define these twice.

#include <QSize>
#include <QSizeF>
#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QSize& size, std::ostream* out) { *out << size.width() << "x" << size.height(); }
inline void PrintTo(const QSizeF& size, std::ostream* out) { *out << size.width() << "x" << size.height(); }
