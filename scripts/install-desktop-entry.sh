#!/usr/bin/env bash
# Registers Tindral with the desktop: its entry (written by the build with the
# program's path) and the handler of "tindral:" links, so the browser sign-in
# can hand its ticket back to the app.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
entry="$here/build/com.tindral.desktop.desktop"
apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
install -Dm644 "$entry" "$apps/com.tindral.desktop.desktop"
update-desktop-database "$apps" 2>/dev/null || true
gio mime x-scheme-handler/tindral com.tindral.desktop.desktop >/dev/null 2>&1 || true
