# Frames in binary PGM, PNG, TIFF and FITS give, in every field, the row of
# the plain grey map that holds the same values in the same order. The plain
# maps come from ImageMagick (from the very file measured) and, for FITS, from
# the values astropy reads, turned to display order (first stored row last).
source "$(dirname "$0")/lib.sh"
command -v convert >/dev/null || { complain "ImageMagick's convert is missing (scripts/install-deps)"; finish; }

mkdir frames refs
make_slit 300 200 slit.pgm
# A frame whose brightest column is left of the middle: flipped or mirrored
# rows would move it, and the angle's sign with it.
make_slit 180 240 narrow.pgm
# Odd sides: rows that end between the vector steps and between byte pairs.
make_slit 181 97 odd.pgm

frame() {  # frame [<coder>:]<name> <convert arguments...>: the frame, and its plain map from the same file
  local name=${1#*:} coder=
  [ "$name" = "$1" ] || coder=${1%%:*}:
  shift
  convert "$@" "$coder"frames/"$name" || complain "convert could not write $name"
  convert "frames/$name" -auto-orient -compress none "refs/$name.pgm" || complain "no plain map of $name"
}
frame png8.png slit.pgm -depth 8
frame png16.png slit.pgm -depth 16
frame png16-interlaced.png slit.pgm -depth 16 -interlace PNG
frame png16-best.png narrow.pgm -depth 16 -define png:compression-level=9
frame tiff8.tif slit.pgm -depth 8
frame tiff16-none.tif slit.pgm -depth 16 -compress none
frame tiff16-deflate.tif slit.pgm -depth 16 -compress zip
frame tiff16-lzw.tif narrow.pgm -depth 16 -compress lzw
frame tiff16-tiled.tif narrow.pgm -depth 16 -define tiff:tile-geometry=64x48
frame tiff16-bottom-up.tif narrow.pgm -depth 16 -orient bottom-left
frame tiff16-mirrored.tif narrow.pgm -depth 16 -orient top-right
frame tiff16-big-endian.tif slit.pgm -depth 16 -define tiff:endian=msb
frame pgm:p5-8 slit.pgm -depth 8
frame p5-16.PGM narrow.pgm -depth 16
frame pgm:p5-8-odd odd.pgm -depth 8
frame pgm:p5-16-odd odd.pgm -depth 16
frame tiff16-strips.tif odd.pgm -depth 16 -compress none -define tiff:rows-per-strip=7
frame tiff16-tiled-big-endian.tif odd.pgm -depth 16 -compress none -define tiff:tile-geometry=32x16 \
  -define tiff:endian=msb
frame tiff8-tiled-mirrored.tif odd.pgm -depth 8 -compress none -define tiff:tile-geometry=48x32 -orient top-right
# Two images in one file: the first is read.
convert narrow.pgm -depth 16 first.pgm && convert slit.pgm -depth 16 second.pgm
cat first.pgm second.pgm >frames/p5-two-images.pnm
convert first.pgm -compress none refs/p5-two-images.pnm.pgm

/usr/bin/python3 - "$WORK" <<'PY' || complain "astropy could not write the FITS frames"
import sys
import numpy as np
from astropy.io import fits

work = sys.argv[1]

def plain(path):
    words = []
    for line in open(path):
        if not line.startswith("#"):
            words += line.split()
    w, h = int(words[1]), int(words[2])
    return np.array([int(v) for v in words[4:4 + w * h]]).reshape(h, w)

slit = plain(f"{work}/slit.pgm")
narrow = plain(f"{work}/narrow.pgm")
odd = plain(f"{work}/odd.pgm")
frames = {
    "int16-odd.fits": fits.PrimaryHDU(odd.astype(np.int16)),
    # Stored as the plain map is written: the top row first, so displayed upside down.
    "int16.fits": fits.PrimaryHDU(slit.astype(np.int16)),
    "uint16-bzero.fits": fits.PrimaryHDU((narrow + 40000).astype(np.uint16)),
    "int32.fits": fits.PrimaryHDU((slit * 1000 - 5).astype(np.int32)),
    "uint8.fits": fits.PrimaryHDU((narrow // 16).astype(np.uint8)),
}
scaled = fits.PrimaryHDU((slit * 3 + 7).astype(np.int32))
scaled.scale("int16", bscale=3, bzero=7)
frames["int16-bscale.fits"] = scaled
# BZERO on 32 bits and BSCALE on 8 bits (each value checked); BSCALE on 32 bits (left to cfitsio).
for name, values, kind, bscale, bzero in [("int32-bzero.fits", slit * 1000 - 5, "int32", 1, -70000),
                                          ("uint8-bscale.fits", (narrow // 16) * 2 - 3, "uint8", 2, -3),
                                          ("int32-bscale.fits", slit * 2 + 1, "int32", 2, 1)]:
    frames[name] = fits.PrimaryHDU(values.astype(np.int64))
    frames[name].scale(kind, bscale=bscale, bzero=bzero)
for name, hdu in frames.items():
    hdu.writeto(f"{work}/frames/{name}")
# An empty primary HDU, then the image in an extension.
fits.HDUList([fits.PrimaryHDU(), fits.ImageHDU(narrow[::-1].astype(np.int16))]).writeto(
    f"{work}/frames/extension.fit")
# Tile-compressed (Rice), which cfitsio decompresses.
fits.HDUList([fits.PrimaryHDU(), fits.CompImageHDU(slit[::-1].astype(np.int16))]).writeto(
    f"{work}/frames/rice.fits")

# The padding after the data left off, as some writers do: cfitsio reads whole records.
whole = open(f"{work}/frames/int16.fits", "rb").read()
open(f"{work}/frames/int16-unpadded.fits", "wb").write(whole[:2880 + slit.size * 2])

for name in list(frames) + ["extension.fit", "rice.fits", "int16-unpadded.fits"]:
    with fits.open(f"{work}/frames/{name}") as hdus:
        data = next(h.data for h in hdus if h.data is not None)
    shown = np.asarray(data, dtype=np.int64)[::-1]
    h, w = shown.shape
    with open(f"{work}/refs/{name}.pgm", "w") as out:
        out.write(f"P2\n{w} {h}\n{max(int(shown.max()), 1)}\n")
        for row in shown:
            out.write(" ".join(str(v) for v in row) + "\n")
PY

# One batch run for all of them.
"$BATCH" --jobs 2 --output out.csv frames refs 2>stderr
expect_status $? 0 "frames and their plain maps"
[ ! -s stderr ] || complain "batch wrote to standard error: $(cat stderr)"
count=0
for f in frames/*; do
  name=${f#frames/}
  row=$("$CSV_DUMP" out.csv | grep -aF "frames/$name"$'\t' | cut -f 2-6)
  ref=$("$CSV_DUMP" out.csv | grep -aF "refs/$name.pgm"$'\t' | cut -f 2-6)
  [ -n "$row" ] && [ "$row" = "$ref" ] || complain "$name: row '$row' differs from its plain map's '$ref'"
  [ "${row%%$'\t'*}" = 0 ] || complain "$name: not measured: $row"
  count=$((count + 1))
done
[ "$count" = 32 ] || complain "$count frames made, 32 expected"
# Flipping matters: the FITS frames, read in stored order, would give another angle.
[ "$("$CSV_DUMP" out.csv | grep -aF 'frames/int16.fits' | cut -f 3)" != \
  "$("$CSV_DUMP" out.csv | grep -aF 'frames/tiff16-none.tif' | cut -f 3)" ] ||
  complain "the FITS frame was measured in stored order"
expect_no_scratch "frames"
finish
