#!/usr/bin/env bash
# Draws every picture of the browser into this folder: the windows' backgrounds, the
# switches (off, on, blocked), the buttons (normal, hover, pressed, blocked), the logo,
# the file icon and the hand cursor. Dark blue with gold, captions in DejaVu Sans.
# Installs ImageMagick and the DejaVu fonts with apt when they are missing. The PNGs are
# committed; run this again after changing it. README.md lists the pictures and where
# each one goes.
set -euo pipefail
cd "$(dirname "$0")"

need=()
command -v convert >/dev/null 2>&1 || need+=(imagemagick)
[ -f /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf ] || need+=(fonts-dejavu-core)
if [ ${#need[@]} -gt 0 ]; then
  run() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
  run env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  run env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

FONT=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
BOLD=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf

# The theme.
NAVY_TOP='#1d3a6e'      # window body, top of its gradient
NAVY_BOTTOM='#0c1a36'   # window body, bottom
BAR_TOP='#2b4f8e'       # title bar
BAR_BOTTOM='#132a57'
PANEL='#14284f'         # group panels
PANEL_EDGE='#3b5688'
GOLD='#e2b84a'
GOLD_LIGHT='#f6dc8c'
GOLD_DIM='#8d7433'
FIELD='#f3efe2'         # where memos, the grid, edits and lists sit
TEXT='#d5deef'          # captions on navy
MUTED='#687287'         # captions of blocked controls
BLOCK_FILL='#283142'
BLOCK_EDGE='#434c5d'

# Strip metadata and timestamps, so that a new run gives the same bytes.
PNG_OPTS=(-depth 8 -strip -define png:exclude-chunks=date,time)

# ---- Window backgrounds --------------------------------------------------------------
# A background is built as one convert command: DRAW collects the operations.
DRAW=()
panel() {  # x1 y1 x2 y2
  DRAW+=(-fill "$PANEL" -stroke "$PANEL_EDGE" -strokewidth 1 -draw "roundrectangle $1,$2 $3,$4 5,5")
}
field() {  # x y w h: the frame around a control of that place and size
  DRAW+=(-fill "$FIELD" -stroke "$GOLD_DIM" -strokewidth 1 -draw "rectangle $(($1 - 1)),$(($2 - 1)) $(($1 + $3)),$(($2 + $4))")
}
text() {  # x y size font colour text (x, y: top left)
  DRAW+=(-stroke none -fill "$5" -font "$4" -pointsize "$3" -annotate "+$1+$2" "$6")
}
heading() { text "$1" "$2" 11 "$BOLD" "$GOLD" "$3"; }
rule() {  # x1 y x2
  DRAW+=(-stroke "$PANEL_EDGE" -strokewidth 1 -draw "line $1,$2 $3,$2")
}
# The small disc of the brand, at x y with diameter d.
disc() {
  local x=$1 y=$2 d=$3 c r
  c="$((x + d / 2)),$((y + d / 2))"
  r=$((d / 2))
  DRAW+=(-fill "$GOLD" -stroke "$GOLD_LIGHT" -strokewidth 1 -draw "circle $c $((x + d / 2)),$((y + d / 2 - r))"
         -fill "$NAVY_BOTTOM" -stroke "$GOLD_DIM" -draw "circle $c $((x + d / 2)),$((y + d / 2 - d / 6))")
}
# Writes the background: body gradient, title bar with its gold line, window frame, then
# DRAW; a caption (may be empty) in the title bar.
window() {  # file w h caption
  local file=$1 w=$2 h=$3 caption=$4 captionDraw=()
  [ -n "$caption" ] && captionDraw=(-stroke none -fill "$GOLD_LIGHT" -font "$BOLD" -pointsize 11 -annotate +9+6 "$caption")
  convert -size "${w}x${h}" gradient:"$NAVY_TOP-$NAVY_BOTTOM" \
    \( -size "${w}x25" gradient:"$BAR_TOP-$BAR_BOTTOM" \) -geometry +0+0 -composite \
    -gravity NorthWest \
    -stroke "$GOLD" -strokewidth 1 -draw "line 0,25 $((w - 1)),25" \
    -fill none -stroke "$GOLD_DIM" -draw "rectangle 0,0 $((w - 1)),$((h - 1))" \
    "${captionDraw[@]}" "${DRAW[@]}" "${PNG_OPTS[@]}" "$file"
  DRAW=()
}

# Main window, 640 x 550. Controls sit where README.md says; the frames below are drawn
# one pixel outside them.
disc 6 3 20
text 32 5 12 "$BOLD" "$GOLD_LIGHT" "Kordal CD"
# Toolbar band: database button, search word, its three switches and three buttons.
DRAW+=(-fill '#112449' -stroke none -draw "rectangle 1,26 638,60" -stroke "$PANEL_EDGE" -draw "line 1,61 638,61")
text 102 36 11 "$FONT" "$TEXT" "Hledat:"
field 146 32 140 22
# Issues and categories.
panel 8 66 208 330
heading 14 70 "Čísla Kordal CD"
rule 14 138 202
heading 14 146 "Rubriky"
# Titles, count, current record.
panel 216 66 632 330
field 222 72 404 170
text 224 249 11 "$FONT" "$TEXT" "Záznamů:"
rule 222 268 626
text 224 302 11 "$FONT" "$TEXT" "Číslo:"
text 340 302 11 "$FONT" "$TEXT" "Rubrika:"
# Question and answer.
panel 8 336 318 544
heading 14 340 "Otázka"
field 12 358 302 182
panel 322 336 632 544
heading 328 340 "Odpověď"
field 326 358 302 182
window main_background.png 640 550 ""

# Advanced search, 202 x 362.
panel 6 31 196 356
text 12 36 11 "$FONT" "$TEXT" "1. slovo"
field 12 52 178 20
text 12 104 11 "$FONT" "$TEXT" "2. slovo"
field 12 120 178 20
text 12 172 11 "$FONT" "$TEXT" "3. slovo"
field 12 188 178 20
rule 12 216 190
heading 12 222 "Prohledat:"
rule 12 310 190
window search_background.png 202 362 "Hledej s podmínkami"

# Chooser, 220 x 216.
panel 6 31 214 210
field 12 38 196 134
window chooser_background.png 220 216 "Dostupné databáze"

# Help, 530 x 360.
field 10 34 510 316
window help_background.png 530 360 "Nápověda"

# Information, 222 x 218: the logo's picture (Image1) and the labels go on the panel.
panel 6 31 216 212
rule 12 92 210
window info_background.png 222 218 "Kordal CD"

# ---- Switches: off (obrazek_nahoru), on (obrazek_dolu), blocked (obrazek_blok) -----------
# Square with a bevel: a light line along the top, the frame in the state's colour.
switch_base() {  # w h fill edge -> operations on a canvas of that size
  local w=$1 h=$2
  SW=(-size "${w}x${h}" xc:"$3" -fill none -stroke "$4" -strokewidth 1 -draw "rectangle 0,0 $((w - 1)),$((h - 1))"
      -stroke '#ffffff22' -draw "line 1,1 $((w - 2)),1")
}
state_colours() {  # state -> FILL EDGE INK
  case $1 in
    off) FILL='#17305e'; EDGE='#4e6592'; INK="$TEXT" ;;
    on) FILL='#24498a'; EDGE="$GOLD"; INK='#ffffff' ;;
    blocked) FILL="$BLOCK_FILL"; EDGE="$BLOCK_EDGE"; INK="$MUTED" ;;
  esac
}
# A switch with a check box (square) or radio mark (round) and its caption.
marked_switch() {  # file w h caption mark(box|radio) state
  local file=$1 w=$2 h=$3 caption=$4 mark=$5 state=$6 y m=()
  state_colours "$state"
  switch_base "$w" "$h" "$FILL" "$EDGE"
  y=$(((h - 12) / 2))
  local markFill='#0b1630' markEdge="$GOLD_DIM"
  [ "$state" = blocked ] && { markFill='#1e2533'; markEdge="$BLOCK_EDGE"; }
  [ "$state" = on ] && markEdge="$GOLD"
  if [ "$mark" = box ]; then
    m=(-fill "$markFill" -stroke "$markEdge" -draw "rectangle 5,$y 16,$((y + 11))")
    [ "$state" = on ] && m+=(-fill none -stroke "$GOLD_LIGHT" -strokewidth 2
                             -draw "polyline 7,$((y + 6)) 10,$((y + 9)) 15,$((y + 2))" -strokewidth 1)
  else
    m=(-fill "$markFill" -stroke "$markEdge" -draw "circle 10.5,$((y + 6)) 10.5,$y")
    [ "$state" = on ] && m+=(-fill "$GOLD_LIGHT" -stroke none -draw "circle 10.5,$((y + 6)) 10.5,$((y + 3))")
  fi
  convert "${SW[@]}" "${m[@]}" -gravity West -stroke none -fill "$INK" -font "$FONT" -pointsize 11 \
    -annotate +22+0 "$caption" "${PNG_OPTS[@]}" "$file"
}
# An issue switch: the number alone; lit gold when on.
issue_switch() {  # file number state
  local file=$1 number=$2 state=$3 fill edge ink
  case $state in
    off) fill='#17305e'; edge='#4e6592'; ink="$TEXT" ;;
    on) fill="$GOLD"; edge="$GOLD_LIGHT"; ink='#10224a' ;;
    blocked) fill="$BLOCK_FILL"; edge="$BLOCK_EDGE"; ink="$MUTED" ;;
  esac
  switch_base 30 22 "$fill" "$edge"
  convert "${SW[@]}" -gravity Center -stroke none -fill "$ink" -font "$BOLD" -pointsize 11 -annotate +0+0 "$number" \
    "${PNG_OPTS[@]}" "$file"
}

for n in $(seq 1 12); do
  for state in off on blocked; do issue_switch "$(printf 'issue_%02d_%s.png' "$n" "$state")" "$n" "$state"; done
done
categories=(hardware software programování názory "operační systémy" doplňky internet ostatní)
for i in "${!categories[@]}"; do
  for state in off on blocked; do
    marked_switch "$(printf 'category_%d_%s.png' $((i + 1)) "$state")" 188 18 "${categories[$i]}" box "$state"
  done
done
fields=(name otazka odpoved)
fieldCaptions=(název otázka odpověď)
for i in 0 1 2; do
  for state in off on blocked; do
    marked_switch "field_${fields[$i]}_${state}.png" 76 22 "${fieldCaptions[$i]}" box "$state"
    marked_switch "search_field_${fields[$i]}_${state}.png" 178 20 "${fieldCaptions[$i]}" box "$state"
  done
done
for state in off on blocked; do
  marked_switch "operator_or_${state}.png" 86 20 NEBO radio "$state"
  marked_switch "operator_and_${state}.png" 86 20 A radio "$state"
done

# ---- Buttons: normal (obrazek_nahoru), hover (obrazek_pres), pressed (obrazek_dolu),
# blocked (obrazek_blok) ---------------------------------------------------------------
button_base() {  # w h state -> BTN operations, INK for the caption or icon, SHIFT
  local w=$1 h=$2 top bottom edge
  SHIFT=0
  case $3 in
    normal) top='#2d5597'; bottom='#142c5c'; edge="$GOLD_DIM"; INK="$GOLD_LIGHT" ;;
    hover) top='#3d6cbb'; bottom='#1d4282'; edge="$GOLD"; INK='#ffffff' ;;
    pressed) top='#0e2045'; bottom='#1d3c75'; edge="$GOLD"; INK="$GOLD"; SHIFT=1 ;;
    blocked) top="$BLOCK_FILL"; bottom="$BLOCK_FILL"; edge="$BLOCK_EDGE"; INK="$MUTED" ;;
  esac
  BTN=(-size "${w}x${h}" gradient:"$top-$bottom" -fill none -stroke "$edge" -strokewidth 1
       -draw "rectangle 0,0 $((w - 1)),$((h - 1))")
  if [ "$3" = pressed ]; then
    BTN+=(-stroke '#00000066' -draw "line 1,1 $((w - 2)),1" -draw "line 1,1 1,$((h - 2))")
  elif [ "$3" != blocked ]; then
    BTN+=(-stroke '#ffffff33' -draw "line 1,1 $((w - 2)),1")
  fi
}
text_button() {  # file w h caption state
  button_base "$2" "$3" "$5"
  convert "${BTN[@]}" -gravity Center -stroke none -fill "$INK" -font "$BOLD" -pointsize 11 \
    -annotate "+$SHIFT+$SHIFT" "$4" "${PNG_OPTS[@]}" "$1"
}
# Icons are drawn on a w x h button with the ink colour; o is the pressed shift.
icon_ops() {  # icon w h o -> ICON operations
  local w=$2 h=$3 o=$4 cx cy
  cx=$((w / 2 + o)); cy=$((h / 2 + o))
  case $1 in
    close) ICON=(-stroke "$INK" -strokewidth 2 -draw "line $((cx - 4)),$((cy - 4)) $((cx + 4)),$((cy + 4))"
                 -draw "line $((cx + 4)),$((cy - 4)) $((cx - 4)),$((cy + 4))") ;;
    minimize) ICON=(-stroke "$INK" -strokewidth 2 -draw "line $((cx - 4)),$((cy + 4)) $((cx + 4)),$((cy + 4))") ;;
    help | info)
      local glyph='?'
      [ "$1" = info ] && glyph='i'
      ICON=(-gravity Center -stroke none -fill "$INK" -font "$BOLD" -pointsize 12 -annotate "+$o+$o" "$glyph") ;;
    find | advanced | clear)
      # A magnifier: lens and handle; the advanced search adds a plus, clearing a cross.
      local lx=$((cx - 3)) ly=$((cy - 2))
      ICON=(-fill none -stroke "$INK" -strokewidth 2 -draw "circle $lx,$ly $((lx + 5)),$ly"
            -draw "line $((lx + 4)),$((ly + 4)) $((lx + 8)),$((ly + 8))")
      [ "$1" = advanced ] && ICON+=(-strokewidth 1 -draw "line $((cx + 7)),$((cy - 8)) $((cx + 7)),$((cy - 2))"
                                    -draw "line $((cx + 4)),$((cy - 5)) $((cx + 10)),$((cy - 5))")
      local cross='#e0604e'
      [ "$INK" = "$MUTED" ] && cross="$MUTED"
      [ "$1" = clear ] && ICON+=(-stroke "$cross" -strokewidth 2 -draw "line $((cx + 5)),$((cy - 8)) $((cx + 10)),$((cy - 3))"
                                 -draw "line $((cx + 10)),$((cy - 8)) $((cx + 5)),$((cy - 3))")
      ;;
  esac
  return 0
}
icon_button() {  # file w h icon state
  button_base "$2" "$3" "$5"
  icon_ops "$4" "$2" "$3" "$SHIFT"
  convert "${BTN[@]}" "${ICON[@]}" "${PNG_OPTS[@]}" "$1"
}

for state in normal hover pressed blocked; do
  for icon in close minimize help info; do icon_button "button_${icon}_${state}.png" 18 18 "$icon" "$state"; done
  for icon in find advanced clear; do icon_button "button_${icon}_${state}.png" 32 24 "$icon" "$state"; done
  text_button "button_database_${state}.png" 84 24 "Databáze" "$state"
  text_button "button_all_${state}.png" 38 16 "vše" "$state"
  text_button "button_none_${state}.png" 38 16 "nic" "$state"
  text_button "button_search_${state}.png" 86 26 "Hledat" "$state"
  text_button "button_reset_${state}.png" 86 26 "Vymazat" "$state"
  text_button "button_choose_${state}.png" 88 26 "Vybrat" "$state"
done

# ---- Logo, file icon and hand cursor ---------------------------------------------------
# The logo of the information window (Image1): a gold disc with the magazine's K.
convert -size 48x48 xc:"$PANEL" \
  -fill "$GOLD" -stroke "$GOLD_LIGHT" -strokewidth 1 -draw "circle 23.5,23.5 23.5,1.5" \
  -fill none -stroke '#c79a32' -draw "circle 23.5,23.5 23.5,5" -draw "circle 23.5,23.5 23.5,8" \
  -fill "$NAVY_BOTTOM" -stroke "$GOLD_DIM" -draw "circle 23.5,23.5 23.5,12" \
  -gravity Center -stroke none -fill "$GOLD_LIGHT" -font "$BOLD" -pointsize 15 -annotate +0+0 K \
  "${PNG_OPTS[@]}" logo.png

# The file icon beside a record's title (image5): a page with a folded corner.
convert -size 32x32 xc:"$PANEL" \
  -fill "$FIELD" -stroke "$GOLD" -strokewidth 1 -draw "polygon 7,2 20,2 26,8 26,29 7,29" \
  -fill "$GOLD_LIGHT" -draw "polygon 20,2 20,8 26,8" \
  -stroke "$NAVY_TOP" -draw "line 10,13 23,13" -draw "line 10,17 23,17" -draw "line 10,21 23,21" \
  -draw "line 10,25 18,25" \
  "${PNG_OPTS[@]}" file_icon.png

# The hand cursor HANDPNT, 32 x 32 with transparency; its hot spot is the tip of the
# index finger at (9, 0). The shapes are drawn black and widened first, then white on
# top, so that their outline is one line around the whole hand.
hand=(
  "roundrectangle 7,1 11,16 2,2"     # index finger
  "roundrectangle 11,9 15,17 2,2"    # middle finger
  "roundrectangle 15,10 19,18 2,2"   # ring finger
  "roundrectangle 19,11 23,19 2,2"   # little finger
  "polygon 1,15 4,13 7,16 7,20 5,20" # thumb
  "roundrectangle 5,14 23,27 4,4"    # palm
)
outline=(); fill=()
for shape in "${hand[@]}"; do outline+=(-draw "$shape"); fill+=(-draw "$shape"); done
convert -size 32x32 xc:none +antialias \
  -fill black -stroke black -strokewidth 3 "${outline[@]}" \
  -fill white -stroke none "${fill[@]}" \
  -stroke black -strokewidth 1 -draw "line 11,14 11,17" -draw "line 15,15 15,18" -draw "line 19,16 19,19" \
  "${PNG_OPTS[@]}" handpnt.png

echo "pictures written to $(pwd)"
