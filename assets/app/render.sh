#!/usr/bin/env bash
# Renders the application icon from sumora.svg at the sizes desktops ask for. The PNGs are
# committed; run this again after changing the picture.
set -euo pipefail
cd "$(dirname "$0")"
../../scripts/deps.sh librsvg2-bin
for size in 16 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" -o "sumora-$size.png" sumora.svg
done
