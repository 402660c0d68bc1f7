#!/bin/bash
# Draws the connect page's motif: a six-second seamless loop of three glows orbiting on black, small and muted.
# Small and slow on purpose: every frame is recoloured by the page, so 128 px at 12 frames a second keeps that
# work to a few milliseconds a second; the glows are soft enough to be scaled up.
# H.264 in MP4 plays in Edge and, with GStreamer's libav plugin, in WebKitGTK.
# Needs Debian's ffmpeg; the output is committed, so a build never needs it.
set -euo pipefail
out="$(dirname "$0")/../src/assets/animate/items_tornel.mp4"
mkdir -p "$(dirname "$out")"
# One glow: brightness falling off with the squared distance to a point on a circle of radius R, one turn per loop.
glow() { # phase speed radius
  echo "exp(-(pow(X-64-$3*cos(2*PI*($2*T/6+$1)),2)+pow(Y-64-$3*sin(2*PI*($2*T/6+$1)),2))/290)"
}
a="$(glow 0 1 35)" b="$(glow 0.33 -1 25)" c="$(glow 0.66 2 40)"
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "color=c=black:s=128x128:r=12:d=6" \
  -vf "geq=r='255*min(1,1.0*($a)+0.3*($c))':g='255*min(1,0.5*($a)+0.9*($b)+0.6*($c))':b='255*min(1,0.2*($b)+1.0*($c))',format=yuv420p" \
  -an -c:v libx264 -profile:v main -preset veryslow -crf 20 -g 72 -tune animation -movflags +faststart "$out"
ls -l "$out"
