# Frames that cannot be measured as they are each get a row of status 5 and a
# diagnostic that says why; hostile headers are refused from the header alone.
source "$(dirname "$0")/lib.sh"
command -v convert >/dev/null || { complain "ImageMagick's convert is missing (scripts/install-deps)"; finish; }

mkdir frames
make_slit 60 40 slit.pgm
convert slit.pgm -fill red -draw 'point 1,1' PNG24:frames/colour.png
convert slit.pgm -alpha set -channel A -evaluate set 50% -type GrayscaleAlpha frames/alpha.png
convert slit.pgm -depth 4 frames/four-bits.png
convert slit.pgm -type TrueColor frames/colour.tif
convert slit.pgm -depth 32 -define quantum:format=floating-point frames/float.tif 2>/dev/null
convert slit.pgm -depth 16 -orient right-top frames/turned.tif
convert slit.pgm -type TrueColor -depth 8 frames/colour.ppm
convert -size 2201x3 xc:gray -depth 16 frames/too-wide.png
convert -size 3x2201 xc:gray -depth 16 frames/too-tall.tif
convert slit.pgm -depth 16 whole.png && head -c 300 whole.png >frames/cut.png
convert slit.pgm -depth 16 -compress none whole.tif && head -c 3000 whole.tif >frames/cut.tif
convert slit.pgm -depth 16 whole.p5 && head -c 1000 whole.p5 >frames/cut.p5
printf 'P5\n0 5\n255\n' >frames/zero-side.p5
printf 'P5\n4 4\n70000\n' >frames/maxval.p5
printf 'P5\n99999999999 99999999999\n255\n' >frames/huge.p5

/usr/bin/python3 - "$WORK/frames" <<'PY' || complain "could not write the FITS and hostile frames"
import struct, sys, zlib
import numpy as np
from astropy.io import fits

out = sys.argv[1]
slit = np.arange(60 * 40).reshape(40, 60)
fits.PrimaryHDU(slit.astype(np.float32)).writeto(f"{out}/float.fits")
fits.PrimaryHDU(np.stack([slit, slit]).astype(np.int16)).writeto(f"{out}/cube.fits")
fits.PrimaryHDU(slit[0].astype(np.int16)).writeto(f"{out}/line.fits")
fits.PrimaryHDU(slit.astype(np.int16)).writeto(f"{out}/../whole.fits")
fits.PrimaryHDU().writeto(f"{out}/empty.fits")
fits.PrimaryHDU(slit.astype(np.int64)).writeto(f"{out}/bitpix64.fits")
half = fits.PrimaryHDU(slit.astype(np.int16))
half.header["BSCALE"] = 0.5
half.writeto(f"{out}/bscale-half.fits")
# BITPIX 32 with BZERO 2^31: unsigned values, one past the signed range.
big = fits.PrimaryHDU(np.full((40, 60), 2**31, dtype=np.uint32))
big.writeto(f"{out}/past-int32.fits")
# A sum past 2^31 - 1 after BZERO on 16 bits, and after a BSCALE of 2^33.
for name, key, value in [("past-int32-bzero.fits", "BZERO", 2147483000), ("bscale-huge.fits", "BSCALE", 2**33)]:
    hdu = fits.PrimaryHDU(slit.astype(np.int16))
    hdu.header[key] = value
    hdu.writeto(f"{out}/{name}")
with open(f"{out}/cut.fits", "wb") as f:
    f.write(open(f"{out}/../whole.fits", "rb").read()[:2880 + 100])

def card(text):
    return text.ljust(80).encode()
header = b"".join(card(c) for c in ["SIMPLE  = T", "BITPIX  = 16", "NAXIS   = 2", "NAXIS1  = 1000000000",
                                     "NAXIS2  = 1000000000", "END"])
open(f"{out}/huge.fits", "wb").write(header.ljust(2880, b" "))
header = b"".join(card(c) for c in ["SIMPLE  = T", "BITPIX  = -7", "NAXIS   = 2", "NAXIS1  = 5", "NAXIS2  = 5", "END"])
open(f"{out}/bitpix-negative.fits", "wb").write(header.ljust(2880, b" "))
# An image extension of no groups (GCOUNT 0), its data there all the same: cfitsio refuses to read it.
primary = b"".join(card(c) for c in ["SIMPLE  = T", "BITPIX  = 8", "NAXIS   = 0", "EXTEND  = T", "END"])
extension = b"".join(card(c) for c in ["XTENSION= 'IMAGE   '", "BITPIX  = 16", "NAXIS   = 2", "NAXIS1  = 24",
                                       "NAXIS2  = 16", "PCOUNT  = 0", "GCOUNT  = 0", "END"])
open(f"{out}/no-groups.fits", "wb").write(primary.ljust(2880, b" ") + extension.ljust(2880, b" ") + bytes(2880))

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
open(f"{out}/huge.png", "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 65535, 65535, 16, 0, 0, 0, 0))
                                    + chunk(b"IDAT", zlib.compress(b"\0" * 64)) + chunk(b"IEND", b""))
# A TIFF of 100000 x 100000 16-bit samples whose one strip is not there.
entries = [(256, 4, 100000), (257, 4, 100000), (258, 3, 16), (262, 3, 1), (273, 4, 8), (277, 3, 1),
           (278, 4, 100000), (279, 4, 2000000000)]
ifd = struct.pack("<H", len(entries)) + b"".join(
    struct.pack("<HHI", tag, kind, 1) + (struct.pack("<HH", value, 0) if kind == 3 else struct.pack("<I", value))
    for tag, kind, value in entries) + struct.pack("<I", 0)
open(f"{out}/huge.tif", "wb").write(b"II*\x00" + struct.pack("<I", 8) + ifd)

def small_tiff(photometric):  # 4 x 4, 8 bits, one strip after the directory
    entries = [(256, 3, 4), (257, 3, 4), (258, 3, 8), (259, 3, 1), (262, 3, photometric), (273, 4, 8 + 2 + 10 * 12 + 4),
               (277, 3, 1), (278, 3, 4), (279, 4, 16)]
    ifd = struct.pack("<H", len(entries)) + b"".join(
        struct.pack("<HHI", tag, kind, 1) + (struct.pack("<HH", value, 0) if kind == 3 else struct.pack("<I", value))
        for tag, kind, value in entries) + struct.pack("<I", 0)
    return b"II*\x00" + struct.pack("<I", 8) + ifd + b"\0" * 12 + bytes(range(16))
open(f"{out}/white-is-zero.tif", "wb").write(small_tiff(0))
# An uncompressed strip that stops before its 16 bytes.
open(f"{out}/cut-strip.tif", "wb").write(small_tiff(1)[:-5])
PY

"$BATCH" --jobs 2 --output out.csv frames 2>stderr
expect_status $? 1 "refused frames"
[ ! -s stderr ] || complain "batch wrote to standard error: $(cat stderr)"

colour=': no channel is chosen (which one, or which mix of them, makes the grey value); convert the frame to grey first'
# file | the diagnostic, or its start when it ends in '*' (the library's own words follow)
while IFS='|' read -r name expected; do
  row=$("$CSV_DUMP" out.csv | grep -aF "frames/$name"$'\t')
  [ -n "$row" ] || { complain "$name: no row"; continue; }
  fields=$(cut -f 2-5 <<<"$row")
  diagnostic=$(cut -f 6 <<<"$row")
  [ "$fields" = $'5\t\t\t' ] || complain "$name: status, angle, trials, column are '$fields'"
  if [ "${expected%\*}" != "$expected" ]; then
    [[ "$diagnostic" == "${expected%\*}"?* ]] || complain "$name: diagnostic '$diagnostic', expected '$expected'"
  else
    [ "$diagnostic" = "$expected" ] || complain "$name: diagnostic '$diagnostic', expected '$expected'"
  fi
done <<TABLE
colour.png|Frame not read (PNG): colour image (red, green, blue)$colour
alpha.png|Frame not read (PNG): grey image with an alpha channel: no choice is made of what the alpha means for the grey value; remove the alpha channel first
four-bits.png|Frame not read (PNG): bit depth 4 is not read (8 and 16 bits are)
colour.tif|Frame not read (TIFF): colour image (photometric interpretation 2)$colour
float.tif|Frame not read (TIFF): floating-point samples are not read (integer samples are)
turned.tif|Frame not read (TIFF): orientation 6 (rows stored as columns) is not read; only 1 to 4 are
white-is-zero.tif|Frame not read (TIFF): grey image stored white-is-zero: no choice is made between its stored and its displayed values
colour.ppm|Frame not read (PNM): colour image (red, green, blue)$colour
too-wide.png|Frame not read (PNG): image of 2201 x 3 pixels exceeds the capacity of 2200 x 2200
too-tall.tif|Frame not read (TIFF): image of 3 x 2201 pixels exceeds the capacity of 2200 x 2200
cut.png|Frame not read (PNG): corrupt or truncated: *
cut.tif|Frame not read (TIFF): corrupt or truncated: *
cut-strip.tif|Frame not read (TIFF): corrupt or truncated: *
cut.p5|Frame not read (binary PGM): truncated: 928 of the 4800 bytes of pixels
zero-side.p5|Frame not read (binary PGM): image of 0 x 5 pixels has no pixels
maxval.p5|Frame not read (binary PGM): maxval 70000 is outside 1 to 65535 (8 or 16 bits)
huge.p5|Frame not read (binary PGM): header without a readable width and height
float.fits|Frame not read (FITS): floating-point data (BITPIX -32) is not read
cube.fits|Frame not read (FITS): data of 3 axes (a cube): only 2-D frames are read
line.fits|Frame not read (FITS): one-dimensional data: a frame has rows and columns
empty.fits|Frame not read (FITS): no HDU holds image data (every HDU is empty)
bitpix64.fits|Frame not read (FITS): BITPIX 64 is not read (8, 16 and 32 are)
bscale-half.fits|Frame not read (FITS): BSCALE and BZERO do not make integer values
past-int32.fits|Frame not read (FITS): a value after BSCALE and BZERO does not fit a 32-bit signed integer
past-int32-bzero.fits|Frame not read (FITS): a value after BSCALE and BZERO does not fit a 32-bit signed integer
bscale-huge.fits|Frame not read (FITS): a value after BSCALE and BZERO does not fit a 32-bit signed integer
cut.fits|Frame not read (FITS): truncated: the file ends before the 4800 bytes of its data
huge.fits|Frame not read (FITS): image of 1000000000 x 1000000000 pixels exceeds the capacity of 2200 x 2200
bitpix-negative.fits|Frame not read (FITS): *
no-groups.fits|Frame not read (FITS): corrupt or truncated: bad first row number*
huge.png|Frame not read (PNG): image of 65535 x 65535 pixels exceeds the capacity of 2200 x 2200
huge.tif|Frame not read (TIFF): image of 100000 x 100000 pixels exceeds the capacity of 2200 x 2200
TABLE
expect_no_scratch "refused frames"
finish
