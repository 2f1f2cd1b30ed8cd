#!/usr/bin/env bash
# Tries the firmware download library as a user would, on a virtual screen: an emulated scanner
# in a device file of its own, a firmware file of 150,000 random bytes, firmware_caller working
# the dialog; the screenshots land in the folder given (default: a new temporary folder).
#   tests/download/try-firmware-download.sh <build folder> [screenshot folder]
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
out=${2:-$(mktemp -d)}
mkdir -p "$out"
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
printf '[scanner]\nbackend = emulator\nmodel = RKQ847-75\nbus = usb\ntarget = 0\n' > "$work/devices.conf"
head -c 150000 /dev/urandom > "$work/firmware.x"
mkdir -m 700 "$work/run" "$work/config"
Xvfb :87 -screen 0 1280x800x24 >/dev/null 2>&1 &
sleep 1
DISPLAY=:87 openbox >/dev/null 2>&1 &
sleep 1
DISPLAY=:87 KELDA_STILL_IMAGE_DEVICES="$work/devices.conf" XDG_RUNTIME_DIR="$work/run" \
  XDG_CONFIG_HOME="$work/config" "$build/bin/firmware_caller" 61 "$work/firmware.x" "$out/download"
echo "screenshots in $out"
