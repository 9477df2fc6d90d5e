// Headers that most sources of an application test binary parse, compiled once per binary
// (see QUILLORY_PRECOMPILE_HEADERS): GoogleTest, Qt's test helpers where the binary links
// them, and the application's own set.
#pragma once

#include <gtest/gtest.h>

#include "app/precompiled.h"

#if __has_include(<QtTest/QTest>)
#include <QSignalSpy>
#include <QtTest/QTest>
#endif
