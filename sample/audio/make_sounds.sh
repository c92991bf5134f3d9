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

# The sea at the harbour: brown noise that swells and ebbs twice, looped for as long as the harbour shows.
sox -n -r 22050 -c 1 -b 16 sea.wav synth 6 brownnoise synth 6 sine amod 0.333 60 lowpass 700 fade q 0.3 6 0.3 \
    gain -n -14

# The ship's bell of the boxes' view: a struck low partial under two higher ones, ringing out.
sox -n -r 22050 -c 1 -b 16 bell.wav synth 1.8 sine 523.25 sine 1244 sine 1975 remix - fade p 0.002 1.8 1.7 gain -6

# The isle's music: a brighter loop of two chords, so that the change from the lobby's is heard.
sox -n -r 22050 -c 1 -b 16 isle_a.wav synth 3 sine 349.23 sine 440 sine 523.25 remix - fade q 0.4 3 0.4 gain -9
sox -n -r 22050 -c 1 -b 16 isle_b.wav synth 3 sine 392 sine 493.88 sine 587.33 remix - fade q 0.4 3 0.4 gain -9
sox isle_a.wav isle_b.wav -C 64 isle.mp3
rm isle_a.wav isle_b.wav
