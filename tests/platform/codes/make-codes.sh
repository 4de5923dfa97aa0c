#!/usr/bin/env bash
# Draws the code pictures that the camera tests read, with generators other than the reader's
# own writer (Debian's zint and qrencode): black on white at two pixels a module (one for QR)
# with their quiet zones and, for the 1D codes, the digits printed under the bars. Run it
# again only to change the pictures; the tests scale, place and turn them.
set -euo pipefail
cd "$(dirname "$0")"
zint --barcode=EANX --data=590123412345 --quietzones --output=ean13.png
zint --barcode=EANX --data=9638507 --quietzones --output=ean8.png
zint --barcode=UPCE --data=0123456 --quietzones --output=upce.png
zint --barcode=CODE39 --data='WO-17' --quietzones --output=code39.png
zint --barcode=CODE93 --data='CARD93' --quietzones --output=code93.png
zint --barcode=CODE128 --data='Rcpt 0042/7' --quietzones --output=code128.png
zint --barcode=PDF417 --data='RSSMRA80A01H501U' --quietzones --output=pdf417.png
# UTF-8 text in byte mode, with no ECI telling so.
qrencode --size=1 --margin=4 --output=qr-utf8.png 'Caffè ✓'
