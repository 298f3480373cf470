// SPDX-License-Identifier: AGPL-3.0-or-later
#include "ParallelRows.h"

namespace artgen
{
void forEachRow (int rows, const std::function<void (int)>& body)
{
    // Rows differ in cost (the art is busiest in its middle), so they are handed out one at a time.
#pragma omp parallel for schedule (dynamic)
    for (int row = 0; row < rows; ++row)
        body (row);
}
} // namespace artgen
