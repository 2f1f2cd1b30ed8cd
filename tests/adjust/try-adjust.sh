#!/usr/bin/env bash
# Tries the calibration program as a user would, on a virtual screen: an emulated scanner in a
# device file of its own, the model set-up opened from the スキャナ menu with automatic detection
# and its Check; the screenshots land in the folder given (default: a new temporary folder).
#   tests/adjust/try-adjust.sh <build folder> [screenshot folder]
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
out=${2:-$(mktemp -d)}
mkdir -p "$out"
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
printf '[scanner]\nbackend = emulator\nmodel = RKQ847-75\nbus = usb\ntarget = 0\n' > "$work/devices.conf"
mkdir -m 700 "$work/run" "$work/config" "$work/data"
Xvfb :92 -screen 0 1280x800x24 >/dev/null 2>&1 &
sleep 1
DISPLAY=:92 openbox >/dev/null 2>&1 &
sleep 1
DISPLAY=:92 KELDA_STILL_IMAGE_DEVICES="$work/devices.conf" XDG_RUNTIME_DIR="$work/run" \
  XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" "$build/bin/adjust" &
sleep 3
shot() { DISPLAY=:92 import -window root "$out/$1.png"; }
shot main
# スキャナ menu, 機種設定.
DISPLAY=:92 xdotool key alt+s; sleep 1; shot menu
DISPLAY=:92 xdotool key m; sleep 1; shot setup
# Automatic detection is the first row; Check.
# The Check button of the centred dialog.
DISPLAY=:92 xdotool mousemove 784 405 click 1; sleep 3; shot check
DISPLAY=:92 xdotool key Return; sleep 1
DISPLAY=:92 xdotool key Escape; sleep 1; shot closed
echo "screenshots in $out"
