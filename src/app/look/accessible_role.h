// The role a drawn widget has for assistive technologies: painted text read as a label, a
// picture as a graphic, a title as a heading. Without one a plain QWidget is a "client" (or a
// filler) that screen readers skip or read as nothing.
#pragma once

#include <QAccessible>

class QWidget;

namespace quillory::AccessibleRole {

// `widget` is shown in `role`, under its accessible name, also when it was named before. A
// button keeps its checked state and its press action.
void set(QWidget* widget, QAccessible::Role role);

}  // namespace quillory::AccessibleRole
