#!/usr/bin/env bash
# Renders the Language menu's flags (16x16, as the menu shows them) from their SVGs. The PNGs
# are committed; run this again after changing or adding a picture.
set -euo pipefail
cd "$(dirname "$0")"
../../../scripts/deps.sh librsvg2-bin
for svg in *.svg; do
  rsvg-convert -w 16 -h 16 -o "${svg%.svg}.png" "$svg"
done
