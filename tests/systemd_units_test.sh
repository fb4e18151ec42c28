#!/usr/bin/env bash
# The example systemd units of the hourly run are sound, as systemd reads
# them: checked with the built plume in a scratch folder, as root.
#   systemd_units_test.sh SOURCE_DIR PLUME_BINARY
set -euo pipefail
source=$1
plume=$(realpath "$2")
if ! command -v systemd-analyze > /dev/null; then
    echo "systemd-analyze not found: skipped"
    exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/plume-units.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Where systemd-analyze cannot run at all (as a user in a chroot it cannot
# make /run/systemd), a unit that is surely sound fails as well: skipped,
# with what it said. On a booted system every warning still fails.
printf '[Unit]\nDescription=sound\n\n[Service]\nType=oneshot\nExecStart=/bin/true\n' > "$work/sound.service"
if ! said=$(systemd-analyze verify --man=no "$work/sound.service" 2>&1); then
    echo "systemd-analyze cannot verify any unit here: skipped"
    echo "$said"
    exit 77
fi
sed -e "s|^ExecStart=/usr/bin/plume$|ExecStart=$plume|" -e "s|^ExecStartPost=/usr/bin/plume --check$|ExecStartPost=$plume --check|" -e "s|^WorkingDirectory=.*|WorkingDirectory=$work|" \
    -e "s|^User=bbs$|User=root|" -e "s|^Group=bbs$|Group=root|" "$source/examples/plume.service" > "$work/plume.service"
cp "$source/examples/plume.timer" "$work/plume.timer"
grep -q "^ExecStart=$plume$" "$work/plume.service"
grep -q "^ExecStartPost=$plume --check$" "$work/plume.service"
# A unit with a warning (an unknown key is only ignored) fails as well.
said=$(systemd-analyze verify --man=no "$work/plume.service" "$work/plume.timer" 2>&1) || { echo "$said"; exit 1; }
if [ -n "$said" ]; then
    echo "$said"
    exit 1
fi
echo "plume.service and plume.timer verified"
