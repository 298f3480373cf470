// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <functional>

namespace artgen
{
/** Runs body (row) for every row from 0 to rows - 1, the rows shared among the cores by
    OpenMP. Each row must depend on its index only, so that the art does not depend on the
    number of threads. */
void forEachRow (int rows, const std::function<void (int)>& body);
} // namespace artgen
