#!/bin/sh
# Draws the package's bitmaps with ImageMagick. The bottom-left pixel of each picture is its transparent colour
# (fuchsia), as the controls that leave it out expect.
set -e
cd "$(dirname "$0")"
bg=fuchsia
leds=""
i=0
for c in gray50 red yellow lime green2 blue cyan white; do
  convert -size 24x24 xc:$bg -fill $c -stroke black -draw "circle 11.5,11.5 11.5,3" led$i.png
  leds="$leds led$i.png"; i=$((i+1))
done
convert $leds +append -colors 256 -type Palette BMP3:CXLEDS.bmp
rm -f led*.png
sign() { # name colour glyph
  convert -size 32x32 xc:$bg -fill "$2" -stroke black -draw "circle 15.5,15.5 15.5,2" \
    -fill white -stroke none -font DejaVu-Sans-Bold -pointsize 20 -gravity center -annotate +0+0 "$3" \
    -type TrueColor BMP3:$1.bmp
}
sign INFORMATION blue3 i
sign WARNING orange !
sign ERROR red3 X
sign CONFIRMATION green4 "?"
convert -size 32x32 xc:$bg -fill gray30 -draw "polygon 6,12 12,12 20,5 20,27 12,20 6,20" \
  -stroke gray30 -fill none -draw "arc 16,8 28,24 -60,60" -type TrueColor BMP3:SPEAKERBUTTON.bmp
convert -size 10x10 xc:$bg -fill black -draw "polygon 1,3 8,3 4.5,7" -type TrueColor BMP3:BMP10_ARROWDOWN.bmp
convert -size 10x10 xc:$bg -fill black -draw "polygon 1,6 8,6 4.5,2" -type TrueColor BMP3:BMP10_ARROWUP.bmp
convert -size 10x10 xc:$bg -fill black -draw "polygon 1,4 8,4 4.5,0" -draw "polygon 1,5 8,5 4.5,9" \
  -type TrueColor BMP3:BMP10_ARROWUPDOWN.bmp
convert -size 10x10 xc:$bg -fill black -draw "circle 4.5,4.5 4.5,1" -type TrueColor BMP3:BMP10_CIRCLE.bmp
# An icon without a bitmap of the same name (the icon list's second look-up).
convert -size 16x16 xc:none -fill teal -draw "circle 7.5,7.5 7.5,1" QUESTION.ico
