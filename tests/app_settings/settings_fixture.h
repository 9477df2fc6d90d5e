// Helpers of the settings window's tests: the window over a model, and reading what it shows.
#pragma once

#include "app/look/surfaces.h"
#include "support/view_harness.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSlider>
#include <QtTest/QTest>

#include <filesystem>
#include <fstream>

namespace quillory::testing {

// The owner drags a slider to `position`: the slider reports it as a move of the owner's.
inline void moveSlider(QSlider* slider, int position) {
    slider->setSliderDown(true);
    slider->setSliderPosition(position);
    slider->setSliderDown(false);
}

// The texts a widget shows, its own and its visible children's, in order.
inline QStringList shownTexts(QWidget* widget) {
    QStringList texts;
    for (QLabel* label : widget->findChildren<QLabel*>())
        if (label->isVisibleTo(widget) && !label->text().isEmpty()) texts << label->text();
    return texts;
}

// An executable quillory-mcp beside `program` (its folders made), as an installation puts it.
inline void installServerBeside(const std::filesystem::path& program) {
    const std::filesystem::path server = program.parent_path() / "quillory-mcp";
    std::filesystem::create_directories(server.parent_path());
    std::ofstream(server) << "#!/bin/sh\n";
    std::filesystem::permissions(server, std::filesystem::perms::owner_all);
}

}  // namespace quillory::testing
