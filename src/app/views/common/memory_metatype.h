// A Memory carried in a QVariant, as item models hand it to their delegates.
#pragma once

#include "core/store/memory.h"

#include <QMetaType>

Q_DECLARE_METATYPE(quillory::Memory)
