#!/usr/bin/env bash
# Makes the sample's sounds, which are committed beside this script: sox synthesises them (the MP3 through its lame
# format, Debian's libsox-fmt-mp3). Mono, as the clip player asks.
set -euo pipefail
cd "$(dirname "$0")"

# A calm loop of two chords for the lobby, eight seconds long.
sox -n -r 22050 -c 1 -b 16 lobby_a.wav synth 4 sine 220 sine 277.18 sine 329.63 remix - fade q 0.5 4 0.5 gain -9
sox -n -r 22050 -c 1 -b 16 lobby_b.wav synth 4 sine 196 sine 246.94 sine 293.66 remix - fade q 0.5 4 0.5 gain -9
sox lobby_a.wav lobby_b.wav -C 64 lobby.mp3
rm lobby_a.wav lobby_b.wav

# A short tick for buttons.
sox -n -r 22050 -c 1 -b 16 click.wav synth 0.06 sine 1800 fade q 0.002 0.06 0.05 gain -6

# A bell for the news: a high partial over its fifth, dying away.
sox -n -r 22050 -c 1 -b 16 chime.wav synth 2.5 sine 880 sine 1320 remix - fade h 0.005 2.5 2.3 gain -8
