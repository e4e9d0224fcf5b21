#!/usr/bin/env bash
# Installs what building and testing the project needs on a Debian machine.
set -euo pipefail
# file: cpack -G DEB finds the programs with it; groff-base: the manual-page check.
# socat: the serial cable of the serial-line tests.
# afl++: afl-fuzz and its runtime for tools/fuzz.sh. systemd: systemd-analyze
# checks the service unit (the tests never start systemd); man-db: it looks
# the unit's manual pages up with man.
packages=(build-essential cmake pkg-config libgtest-dev libgmock-dev libtelnet-dev libssh-dev lrzsz socat inetutils-telnet openssh-client tmux file groff-base afl++ systemd man-db)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
