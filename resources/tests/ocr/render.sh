#!/usr/bin/env bash
# Renders the committed text-recognition fixtures from known text. Run by hand only (needs
# ImageMagick and fonts-dejavu-core); tests and benchmarks read the committed PNG files.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
im=${CONVERT:-convert}
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
png=(-alpha off -type Grayscale -strip -define png:exclude-chunks=date,time)

"$im" -size 520x130 xc:white -font "$font" -pointsize 20 -fill black \
  -annotate +16+34 'Quarterly budget review' -annotate +16+72 'Meeting notes for Tuesday' \
  -annotate +16+110 'Invoice number 4821 paid' "${png[@]}" three-lines.png

"$im" -size 560x60 xc:white -font "$font" -pointsize 20 -fill black \
  -annotate +16+38 'Günaydın İstanbul, çağrı şöyle değil' "${png[@]}" turkish.png

# A mail client's window: a title bar, a folder list and 38 lines of prose.
side=$(printf '%s\n' Inbox Drafts Sent Archive Projects Reports Invoices Calendar Contacts Settings Trash)
main=$(python3 - <<'PY'
import random
random.seed(5)
words = """project schedule review meeting notes budget quarter release customer support ticket invoice payment
design document draft feedback server deployment database migration index search result window terminal
editor browser calendar reminder message inbox archive report summary analysis chart figure table column
weekly planning session agenda priority task owner status blocked done pending update change request""".split()
for i in range(38):
    line = " ".join(random.choice(words) for _ in range(random.randint(9, 14)))
    print(line[0].upper() + line[1:] + ".")
PY
)
"$im" -size 1920x1080 xc:'#f4f4f4' -fill '#dcdcdc' -draw 'rectangle 0,0 1920,40' \
  -fill white -draw 'rectangle 300,40 1920,1080' -font "$font" -fill black \
  -pointsize 16 -annotate +20+27 'Quarterly planning - Mail' \
  -pointsize 17 -interline-spacing 14 -annotate +30+90 "$side" \
  -pointsize 17 -interline-spacing 5 -annotate +330+90 "$main" \
  "${png[@]}" screen-1920x1080.png
