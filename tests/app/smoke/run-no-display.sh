#!/usr/bin/env bash
# Starts the program for a real window where there is no display: it must say so (and how to run
# without a window) and end with a failure status, not run unseen. Once it ran for ever at half a
# core. Usage: run-no-display.sh PROGRAM
set -u
program=$1
for display in "" ":97"; do
  if [[ -z "$display" ]]; then
    env=(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER)
  else
    env=(env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY="$display")
  fi
  output=$("${env[@]}" timeout 30 "$program" --backend=sdl2 --updates=30 --here 2>&1)
  status=$?
  if ((status == 0 || status == 124)); then
    echo "DISPLAY='$display': the program ran without a display (status $status)"
    exit 1
  fi
  if ! grep -q -- "--backend=headless" <<<"$output"; then
    echo "DISPLAY='$display': no advice on stderr:"
    echo "$output"
    exit 1
  fi
done
echo "no display: told and ended with a failure"
