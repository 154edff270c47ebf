"""Measures every frame of a folder with the anglerot module and plots the
angles, frame by frame, and the search that found the last one.

    /usr/bin/python3 examples/python/measure_folder.py FOLDER [PICTURE.png]

Frames are plain grey maps (*.pgm); any 2-D integer numpy array measures the
same way, e.g. one read with astropy or tifffile.
"""
import pathlib
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import anglerot  # noqa: E402


def main():
    folder = pathlib.Path(sys.argv[1])
    picture = sys.argv[2] if len(sys.argv) > 2 else "angles.png"
    names, angles, last = [], [], None
    for frame in sorted(folder.glob("*.pgm")):
        try:
            m = anglerot.measure(anglerot.read_pgm(frame))
        except anglerot.AnglerotError as error:
            # The program's own diagnostic, as it would print it.
            print(f"{frame.name}: no angle (status {error.status})\n{error.diagnostic}", end="")
            continue
        print(f"{frame.name}: {m.angle_text} degrees after {m.trials} trials, beside column {m.brightest_column}")
        names.append(frame.stem)
        angles.append(m.angle)
        last = m
    if last is None:
        sys.exit("no frame gave an angle")

    fig, (left, right) = plt.subplots(1, 2, figsize=(11, 4), constrained_layout=True)
    left.plot(range(len(angles)), angles, "o-")
    left.set_xticks(range(len(names)), names, rotation=60, ha="right", fontsize=7)
    left.set_ylabel("angle written to rota.in (degrees)")
    left.set_title(f"{len(angles)} frames of {folder.name}")

    trial = last.turn_kinds == anglerot.TRIAL
    turns = np.arange(len(last.turn_degrees))
    right.plot(turns, last.turn_degrees, color="0.7", zorder=1)
    points = right.scatter(turns, last.turn_degrees, c=last.turn_peaks, cmap="viridis",
                           marker="o", s=np.where(trial, 40, 15), zorder=2)
    right.axhline(last.angle, color="tab:red", linestyle="--", label=f"chosen: trial {last.chosen_trial}")
    right.set_xlabel("turn (large: trials, small: probes)")
    right.set_ylabel("angle turned (degrees)")
    right.set_title(f"the search on {names[-1]}")
    right.legend(loc="best")
    fig.colorbar(points, ax=right, label="peak of the turned strip")
    fig.savefig(picture, dpi=110)
    print(f"wrote {picture}")


if __name__ == "__main__":
    main()
