"""Writes the FITS frames of the comparison with astropy, as the batch's own
frame tests make theirs: frames the batch measures (every BITPIX it reads,
BZERO and BSCALE, an image extension, Rice compression, missing padding) and
frames it refuses (floats, cubes, lines, 64 bits, scales that do not give
integers or overflow, truncation, a hostile header).

    /usr/bin/python3 fits_frames.py SOURCES_DIR FRAMES_DIR

SOURCES_DIR holds the plain maps slit.pgm, narrow.pgm, odd.pgm and small.pgm.
"""
import sys

import numpy as np
from astropy.io import fits


def plain(path):
    words = []
    for line in open(path):
        if not line.startswith("#"):
            words += line.split()
    w, h = int(words[1]), int(words[2])
    return np.array([int(v) for v in words[4:4 + w * h]]).reshape(h, w)


def card(text):
    return text.ljust(80).encode()


def header(*cards):
    return b"".join(card(c) for c in cards + ("END",)).ljust(2880, b" ")


def main():
    sources, out = sys.argv[1], sys.argv[2]
    slit, narrow, odd, small = (plain(f"{sources}/{n}.pgm") for n in ("slit", "narrow", "odd", "small"))
    hdus = {
        "int16-odd.fits": fits.PrimaryHDU(odd.astype(np.int16)),
        "int16.fits": fits.PrimaryHDU(slit.astype(np.int16)),
        "uint16-bzero.fits": fits.PrimaryHDU((narrow + 40000).astype(np.uint16)),
        "int32.fits": fits.PrimaryHDU((slit * 1000 - 5).astype(np.int32)),
        "uint8.fits": fits.PrimaryHDU((narrow // 16).astype(np.uint8)),
        "float.fits": fits.PrimaryHDU(small.astype(np.float32)),
        "cube.fits": fits.PrimaryHDU(np.stack([small, small]).astype(np.int16)),
        "line.fits": fits.PrimaryHDU(small[0].astype(np.int16)),
        "empty.fits": fits.PrimaryHDU(),
        "bitpix64.fits": fits.PrimaryHDU(small.astype(np.int64)),
        "past-int32.fits": fits.PrimaryHDU(np.full(small.shape, 2**31, dtype=np.uint32)),
    }
    scaled = fits.PrimaryHDU((slit * 3 + 7).astype(np.int32))
    scaled.scale("int16", bscale=3, bzero=7)
    hdus["int16-bscale.fits"] = scaled
    for name, values, kind, bscale, bzero in [("int32-bzero.fits", slit * 1000 - 5, "int32", 1, -70000),
                                              ("uint8-bscale.fits", (narrow // 16) * 2 - 3, "uint8", 2, -3)]:
        hdus[name] = fits.PrimaryHDU(values.astype(np.int64))
        hdus[name].scale(kind, bscale=bscale, bzero=bzero)
    for name, key, value in [("bscale-half.fits", "BSCALE", 0.5), ("past-int32-bzero.fits", "BZERO", 2147483000),
                             ("bscale-huge.fits", "BSCALE", 2**33)]:
        hdus[name] = fits.PrimaryHDU(small.astype(np.int16))
        hdus[name].header[key] = value
    for name, hdu in hdus.items():
        hdu.writeto(f"{out}/{name}")
    fits.HDUList([fits.PrimaryHDU(), fits.ImageHDU(narrow[::-1].astype(np.int16))]).writeto(f"{out}/extension.fit")
    fits.HDUList([fits.PrimaryHDU(), fits.CompImageHDU(slit[::-1].astype(np.int16))]).writeto(f"{out}/rice.fits")

    whole = open(f"{out}/int16.fits", "rb").read()
    open(f"{out}/int16-unpadded.fits", "wb").write(whole[:2880 + slit.size * 2])
    open(f"{out}/cut.fits", "wb").write(whole[:2880 + 100])
    open(f"{out}/huge.fits", "wb").write(header("SIMPLE  = T", "BITPIX  = 16", "NAXIS   = 2", "NAXIS1  = 1000000000",
                                                "NAXIS2  = 1000000000"))
    open(f"{out}/bitpix-negative.fits", "wb").write(header("SIMPLE  = T", "BITPIX  = -7", "NAXIS   = 2",
                                                           "NAXIS1  = 5", "NAXIS2  = 5"))
    open(f"{out}/no-groups.fits", "wb").write(
        header("SIMPLE  = T", "BITPIX  = 8", "NAXIS   = 0", "EXTEND  = T")
        + header("XTENSION= 'IMAGE   '", "BITPIX  = 16", "NAXIS   = 2", "NAXIS1  = 24", "NAXIS2  = 16",
                 "PCOUNT  = 0", "GCOUNT  = 0") + bytes(2880))


if __name__ == "__main__":
    main()
