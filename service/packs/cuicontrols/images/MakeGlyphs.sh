#!/bin/sh
# Draws the button glyphs of the package: a black pictogram on white (one bit) and its disabled image (gray with a
# white relief on silver, 16 colours), for every glyph name in 24, 36 and 48 pixels, and in 16 pixels for the colour-blind
# signs. Run from the images folder; the pictures are our own.
set -e
FONT=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
sign() {
    case "$1" in
    ALARM) echo "!" ;; BACK) echo "◀" ;; DMS) echo "D" ;; EXIT) echo "⇥" ;; FORWARD) echo "▶" ;;
    HELP) echo "?" ;; HOME) echo "⌂" ;; LOGON) echo "L" ;; INFO) echo "i" ;; NO) echo "✗" ;; ONOFF) echo "◐" ;;
    PRINT) echo "P" ;; SAVE) echo "S" ;; STANDBY) echo "☾" ;; START) echo "▶" ;; STOP) echo "■" ;; YES) echo "✓" ;;
    PAGEUP) echo "▲" ;; PAGEDOWN) echo "▼" ;;
    esac
}
draw() { # name size
    n=$1; s=$2; p=$((s * 3 / 4))
    convert -size ${s}x${s} xc:white -font $FONT -pointsize $p -fill black -gravity center \
        -annotate +0+0 "$(sign $n)" "$n${s}x${s}.png"
    convert "$n${s}x${s}.png" -threshold 50% -type bilevel "$n${s}x${s}.png"
    convert -size ${s}x${s} xc:'#C0C0C0' -font $FONT -pointsize $p -gravity center \
        -fill white -annotate +1+1 "$(sign $n)" "$n${s}x${s}D.png"
    convert "$n${s}x${s}D.png" -font $FONT -pointsize $p -gravity center -fill '#808080' \
        -annotate +0+0 "$(sign $n)" "PNG8:$n${s}x${s}D.png"
}
for n in ALARM BACK DMS EXIT FORWARD HELP HOME LOGON INFO NO ONOFF PRINT SAVE STANDBY START STOP YES PAGEUP PAGEDOWN; do
    for s in 24 36 48; do draw $n $s; done
done
for n in ALARM HELP NO STANDBY YES; do draw $n 16; done
