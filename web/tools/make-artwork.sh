#!/bin/sh
# Draws the accent pictures (the mark and its plate) and the two theme pictures into src/assets/webp/ with
# ImageMagick. Run again after changing a colour; the WebP files are committed.
set -eu
cd "$(dirname "$0")/../src/assets/webp"
mkdir -p logos themes
MARK="M6 10h13l13 30 13-30h13L39 54H25z"

# accent  plate-from  plate-to  ink-from  ink-to
while read -r accent pf pt inf int; do
  # The mark, in light ink, on 512 px: drawn from the 64-unit mark.
  convert -size 512x512 "gradient:$inf-$int" \
    \( -size 512x512 xc:black -fill white -draw "affine 8,0,0,8,0,0 path '$MARK'" \) \
    -alpha off -compose copy_opacity -composite -quality 90 "logos/$accent-icon.webp"
  # Its plate: a rounded square in the accent's deep colours, lit from the top left.
  convert -size 724x724 "gradient:$pf-$pt" -rotate -45 +repage -gravity center -crop 512x512+0+0 +repage \
    \( -size 512x512 radial-gradient:'rgba(255,255,255,0.28)'-'rgba(255,255,255,0)' -geometry -160-160 \) \
    -compose screen -composite \
    \( -size 512x512 xc:black -fill white -draw "roundrectangle 0,0,511,511,112,112" \) \
    -alpha off -compose copy_opacity -composite -quality 90 "logos/$accent-bg.webp"
done <<'ACCENTS'
velmar  #5b7fa6 #1d2f44 #ffffff #cfe0f2
unloved #d81e4a #5a0b1f #ffffff #ffd1dc
jade    #2f9e6e #0f3d2a #ffffff #c9f0de
unicorn #e0559f #6a3fb5 #ffffff #ffd6f0
blahaj  #5b88a6 #1d3b52 #ffffff #d2e7f5
stars   #4a55a8 #0d1333 #ffffff #d5ddff
ACCENTS

# The unicorn's picture: a horn of light among stars.
convert -size 1000x1000 xc:none \
  -fill '#f480c1' -draw "polygon 500,120 430,760 570,760" \
  -fill '#c19bff' -draw "polygon 455,560 545,520 550,580 452,620" \
  -fill '#c19bff' -draw "polygon 468,420 532,392 537,448 465,476" \
  -fill '#c19bff' -draw "polygon 480,290 520,272 524,316 478,334" \
  -fill '#ff9fd6' -draw "circle 500,820 500,880" \
  -fill '#e0559f' -draw "path 'M200 260 L216 300 L256 316 L216 332 L200 372 L184 332 L144 316 L184 300 Z'" \
  -fill '#bd93f9' -draw "path 'M790 200 L802 230 L832 242 L802 254 L790 284 L778 254 L748 242 L778 230 Z'" \
  -fill '#ff9fd6' -draw "path 'M760 640 L774 676 L810 690 L774 704 L760 740 L746 704 L710 690 L746 676 Z'" \
  -quality 85 themes/unicorn.webp

# Blåhaj's picture: the blue shark's fin riding a wave.
convert -size 1000x1000 xc:none \
  -fill '#5b88a6' -draw "path 'M300 640 C360 520 430 330 560 230 C540 360 580 520 700 640 Z'" \
  -fill '#a9cde5' -draw "path 'M120 700 C220 640 300 640 400 700 C500 760 580 760 680 700 C780 640 860 640 900 670 L900 760 C820 720 760 730 680 780 C580 840 500 840 400 780 C300 720 220 720 120 780 Z'" \
  -fill '#406e8d' -draw "path 'M180 840 C260 800 320 800 400 840 C480 880 560 880 640 840 C720 800 780 800 840 830 L840 880 C760 850 720 860 640 890 C560 920 480 920 400 890 C320 860 260 860 180 890 Z'" \
  -quality 85 themes/blahaj.webp
