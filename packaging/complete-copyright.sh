#!/bin/sh
# SPDX-License-Identifier: AGPL-3.0-or-later
# complete-copyright.sh TEMPLATE JUCE_COPYRIGHT OUTPUT
# Writes KALVO's copyright file: the template, then the full texts of the licences it
# names, taken from JUCE's Debian copyright file, which carries all of them.
set -eu

licences='AGPL-3|GPL-3|BSD-3-clause|ISC|Apache-2.0|MIT~old|OFL-1.1|public-domain'
{
    cat "$1"
    awk -v RS= "/^License: ($licences)\n/ { print \"\"; print }" "$2"
} > "$3.partial"
mv "$3.partial" "$3"
