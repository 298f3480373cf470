# SPDX-License-Identifier: AGPL-3.0-or-later
# What KALVO's own sources compile with, beside the target's options: the strict warnings,
# and in sanitizer folders the optimisation its loops need there.
function(kalvo_own_sources)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${KALVO_WARNING_FLAGS};${KALVO_SANITIZER_OWN_CODE_OPTIONS}")
endfunction()
