# SPDX-License-Identifier: AGPL-3.0-or-later
# The hardening Debian's own packages get from dpkg-buildflags (DEB_BUILD_MAINT_OPTIONS=
# hardening=+all): checked string and memory calls, a stack protector on functions with
# arrays, and relocations read-only and bound at load time. Sanitizer folders go without:
# their runtimes intercept the same calls. Fortify needs optimisation, so only optimised
# builds define it (unoptimised, glibc warns, and KALVO's sources make warnings errors).
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR KALVO_SANITIZE)
    return()
endif()

add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
add_link_options(LINKER:-z,relro LINKER:-z,now)
