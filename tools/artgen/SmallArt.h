// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "Canvas.h"

namespace artgen
{
/** One dot of the scale: a dark round recess in a thin brass rim, with a soft shadow. */
Canvas renderDrop();

/** A mode button plate: raised light brass when off, darker and sunken when on. */
Canvas renderButton (bool on);
} // namespace artgen
