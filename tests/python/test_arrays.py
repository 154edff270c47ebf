"""Every integer dtype and memory layout numpy gives, the errors, and threads."""
import concurrent.futures
import pathlib

import anglerot
import numpy as np
import pytest

from conftest import SOURCE_DIR

EXAMPLE = anglerot.read_pgm(SOURCE_DIR / "examples" / "rotain.pgm")


def fields(m):
    return (m.status, m.angle_text, m.rota_in, m.trials, m.brightest_column, m.chosen_trial,
            m.turn_radians.tobytes(), m.turn_degrees.tobytes(), m.turn_peaks.tobytes(), m.turn_kinds.tobytes(),
            m.turn_trials.tobytes())


REFERENCE = fields(anglerot.measure(EXAMPLE))
# The example's grey values reach 4095; this one fits every dtype, int8 included.
SMALL = (EXAMPLE // 40).astype(np.int32)
SMALL_REFERENCE = fields(anglerot.measure(SMALL))


@pytest.mark.parametrize("dtype", ["int16", "uint16", "int32", "uint32", "int64", "uint64", ">i4", ">u8", "<i8"])
def test_every_wide_dtype_gives_the_same(dtype):
    assert fields(anglerot.measure(EXAMPLE.astype(dtype))) == REFERENCE


@pytest.mark.parametrize("dtype", ["int8", "uint8", "intc", "longlong", "uintp"])
def test_every_narrow_dtype_gives_the_same(dtype):
    assert SMALL_REFERENCE[1] != ""
    assert fields(anglerot.measure(SMALL.astype(dtype))) == SMALL_REFERENCE


def padded(image, dtype):
    """The image inside a larger array: a view whose rows lie apart."""
    big = np.full((image.shape[0] + 3, image.shape[1] + 7), 99, dtype=dtype)
    big[2:2 + image.shape[0], 5:5 + image.shape[1]] = image
    return big[2:2 + image.shape[0], 5:5 + image.shape[1]]


def every_other(image):
    big = np.full((image.shape[0] * 2, image.shape[1] * 3), 77, dtype=np.int64)
    big[::2, ::3] = image
    return big[::2, ::3]


def misaligned(image):
    raw = np.zeros(image.size * 4 + 1, dtype=np.uint8)
    view = raw[1:].view(np.int32).reshape(image.shape)
    view[...] = image
    return view


LAYOUTS = {
    "fortran": np.asfortranarray,
    "padded-int32": lambda a: padded(a, np.int32),
    "padded-uint16": lambda a: padded(a, np.uint16),
    "every-other-int64": every_other,
    "misaligned-int32": misaligned,
    "transposed-twice": lambda a: np.ascontiguousarray(a.T).T,
}


@pytest.mark.parametrize("layout", LAYOUTS.values(), ids=LAYOUTS.keys())
def test_every_layout_gives_the_same(layout):
    view = layout(EXAMPLE)
    np.testing.assert_array_equal(view, EXAMPLE)
    assert fields(anglerot.measure(view)) == REFERENCE


def test_reversed_views_measure_the_image_they_show():
    for view in (EXAMPLE[::-1], EXAMPLE[:, ::-1], EXAMPLE[::-1, ::-1]):
        assert fields(anglerot.measure(view)) == fields(anglerot.measure(np.ascontiguousarray(view)))


def test_a_list_of_lists_is_taken_as_an_array():
    assert fields(anglerot.measure(EXAMPLE.tolist())) == REFERENCE


BAD_INPUTS = {
    "float64": (EXAMPLE.astype(np.float64), TypeError, "float64"),
    "float32": (EXAMPLE.astype(np.float32), TypeError, "float32"),
    "bool": (EXAMPLE > 1000, TypeError, "bool"),
    "complex": (EXAMPLE.astype(np.complex64), TypeError, "complex64"),
    "strings": (np.array([["1", "2"], ["3", "4"]]), TypeError, "integers"),
    "one-dimension": (EXAMPLE.ravel(), ValueError, "2 dimensions"),
    "three-dimensions": (EXAMPLE.reshape(2, 320, 40), ValueError, "2 dimensions"),
    "too-wide": (np.zeros((10, 2201), dtype=np.int32), ValueError, "2201 x 10"),
    "too-tall": (np.zeros((2201, 10), dtype=np.int32), ValueError, "10 x 2201"),
    "above-int32": (np.where(EXAMPLE == EXAMPLE[3, 7], 2**31, EXAMPLE).astype(np.int64), ValueError, "2147483648"),
    "below-int32": (np.full((4, 12), -2**31 - 1, dtype=np.int64), ValueError, "-2147483649 at row 0, column 0"),
    "uint32-high": (np.full((4, 12), 2**32 - 1, dtype=np.uint32), ValueError, "4294967295"),
    "uint64-high": (np.full((4, 12), 2**64 - 1, dtype=np.uint64), ValueError, "18446744073709551615"),
}


@pytest.mark.parametrize("image,error,words", BAD_INPUTS.values(), ids=BAD_INPUTS.keys())
def test_bad_inputs_are_refused_with_a_clear_error(image, error, words):
    with pytest.raises(error) as raised:
        anglerot.measure(image)
    assert words in str(raised.value)


def outcome(image):
    try:
        return fields(anglerot.measure(image))
    except anglerot.AnglerotError as error:
        return error.status, error.diagnostic, fields(error.measurement)


def test_extreme_int32_values_are_taken():
    image = EXAMPLE.astype(np.int64)
    image[100:110, 30] = 2**31 - 1
    image[5, 3] = -2**31
    assert outcome(image) == outcome(image.astype(np.int32)) != outcome(EXAMPLE)


@pytest.mark.parametrize("shape", [(0, 0), (0, 50), (50, 0), (40, 9)])
def test_images_without_a_column_to_measure_end_as_the_program_does(shape):
    with pytest.raises(anglerot.AnglerotError) as raised:
        anglerot.measure(np.ones(shape, dtype=np.int32))
    error = raised.value
    assert error.status == 3
    assert error.diagnostic == ("Traceback: not available; run the program under a debugger for a call trace\n"
                                "Run-time error: No image column from column 10 on has a positive mean brightness\n")
    assert (error.measurement.trials, error.measurement.brightest_column, len(error.measurement.turn_peaks)) == (0, 0, 0)


def test_read_pgm_takes_every_kind_of_path(tmp_path):
    path = SOURCE_DIR / "examples" / "rotain.pgm"
    for name in (path, str(path), bytes(path)):
        image = anglerot.read_pgm(name)
        assert (image.dtype, image.shape, image.flags.c_contiguous) == (np.int32, (640, 40), True)
    np.testing.assert_array_equal(image, EXAMPLE)


def test_read_pgm_takes_names_that_are_no_utf8(tmp_path):
    name = bytes(tmp_path) + b"/frame-\xff.pgm"
    with open(name, "wb") as out:
        out.write((SOURCE_DIR / "examples" / "rotain.pgm").read_bytes())
    np.testing.assert_array_equal(anglerot.read_pgm(name), EXAMPLE)
    np.testing.assert_array_equal(anglerot.read_pgm(name.decode(errors="surrogateescape")), EXAMPLE)


def test_read_pgm_failure_names_rotain_pgm_as_the_program_does(tmp_path):
    with pytest.raises(anglerot.AnglerotError) as raised:
        anglerot.read_pgm(tmp_path / "missing.pgm")
    assert raised.value.status == 2
    assert str(raised.value) == ("At line 28 of file anglerot\n"
                                 "Traceback: not available; run the program under a debugger for a call trace\n"
                                 "Run-time error: No such file or directory\n")
    (tmp_path / "bad.pgm").write_text("P2\n3 2\n255\n1 2 3\n4 x 6\n")
    with pytest.raises(anglerot.AnglerotError) as raised:
        anglerot.read_pgm(tmp_path / "bad.pgm")
    assert raised.value.diagnostic.startswith('At line 50 of file anglerot (Unit 27 "rotain.pgm")\n')


def test_threads_measure_at_once_as_one_thread_does():
    images = [EXAMPLE, SMALL, EXAMPLE[:, ::-1], np.asfortranarray(EXAMPLE[40:600])] * 3
    alone = [fields(anglerot.measure(image)) for image in images]
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        together = list(pool.map(lambda image: fields(anglerot.measure(image)), images))
    assert together == alone


def test_stubs_name_every_public_name():
    stubs = (pathlib.Path(anglerot.__file__).parent / "_core.pyi").read_text()
    for name in anglerot.__all__:
        assert f"{name}" in stubs, name
