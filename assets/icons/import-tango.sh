#!/usr/bin/env bash
# Copies the program's icons from Debian's tango-icon-theme (public domain) under the image
# numbers the windows address them by. Run once when the set changes; the PNGs are committed.
set -euo pipefail
cd "$(dirname "$0")"
../../scripts/deps.sh tango-icon-theme
src=/usr/share/icons/Tango
while read -r number name; do
  [ -z "$number" ] && continue
  for size in 16 32; do
    mkdir -p "$size"
    cp "$src/${size}x${size}/$name.png" "$size/$(printf '%02d' "$number").png"
  done
done <<'LIST'
0  actions/media-playback-pause
1  actions/media-playback-start
2  actions/document-open
3  places/folder
4  actions/process-stop
5  actions/media-skip-forward
6  actions/list-add
7  actions/list-remove
8  apps/accessories-text-editor
9  actions/view-refresh
10 actions/format-justify-fill
11 actions/edit-find
12 status/dialog-information
13 status/dialog-warning
14 status/dialog-error
15 actions/go-next
16 actions/edit-copy
17 actions/document-save
18 mimetypes/x-office-spreadsheet
19 actions/edit-clear
20 categories/preferences-system
LIST
cp /usr/share/doc/tango-icon-theme/copyright LICENSE-Tango.txt
