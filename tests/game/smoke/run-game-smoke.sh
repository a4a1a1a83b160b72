#!/bin/sh
# Runs the game in a real SDL2 window on a private X server until its main menu shows. Exit 77
# (skipped) where xvfb-run is not installed.
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "xvfb-run not found: game window smoke test skipped"
  exit 77
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$@"
