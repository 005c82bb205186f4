#!/usr/bin/env bash
# Registers Tindral with the desktop: a .desktop entry for the "tindral" link
# scheme and markdown files, pointing at the given program.
set -euo pipefail
program="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$apps"
sed "s#@TINDRAL_EXEC@#$program#g" "$here/host/linux/tindral.desktop" > "$apps/com.tindral.desktop.desktop"
update-desktop-database "$apps" 2>/dev/null || true
