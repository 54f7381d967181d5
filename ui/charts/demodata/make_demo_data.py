#!/usr/bin/env python3
"""Writes ui/charts/uDemoDataTables.cpp: the fixed tables the chart previews are drawn from.

Run once by hand (python3 make_demo_data.py); the output is committed and compiled as constant arrays. Everything
is computed from closed formulas and a seeded generator, so a second run writes the same file.

demoAcqInfo: 32 samples x 200 acquisitions x 17 columns, sample-major: program, segment, cycle, time (ms),
temperature (degrees C), then raw fluorescence and gain of channels 1 to 6. Every sample has 40 cycling
acquisitions (program 0, segment 2, near 60 degrees) and a 160-point melt (program 1, segment 4, cycle 1, from
about 50 to about 80 degrees). Channels 4 to 6 repeat channels 3 to 1; the gains are 4, 19, 19, 19, 19, 4.
demoTempInfo: 10,225 pairs (time in ms, temperature) of a logged run: warm-up, hot start, 40 cycles between 95
and 60 degrees, and the cool-down to the melt's start.
demoConcentrations, demoCrossingPoints: 21 standards, three replicates of seven ten-fold dilutions.
"""
import math
import os
import random

SAMPLES, ACQS, COLUMNS, CYCLES, MELT = 32, 200, 17, 40, 160
GAINS = (4, 19, 19, 19, 19, 4)
CONCENTRATIONS = [1e7] * 3 + [1e6] * 3 + [1e5] * 3 + [1e4] * 3 + [1e3] * 3 + [1e2] * 3 + [1e1] * 3
CROSSING_POINTS = [15.47, 15.3, 15.49, 19.23, 19.18, 19.22, 23.43, 23.06, 22.67, 26.66, 26.46, 26.6, 30.23, 30.13,
                   30.31, 35.44, 34.47, 33.87, 36, 36, 36]
FIRST_ACQ_TIME, MELT_START, MELT_END = 42450, 2313800, 3121350
CYCLE_PERIOD = 55000
MELT_LOW, MELT_HIGH = 50.281, 80.094
FIRST_RAW = (25.25, 13.016, 3.712)  # sample 1, acquisition 1, channels 1 to 3


def r3(v):
    return round(v + 0.0, 3)


def sigmoid(x):
    return 1.0 / (1.0 + math.exp(-x))


def acquisitions(rng):
    rows = []
    for s in range(SAMPLES):
        # Standards follow their crossing points; the others amplify late or not at all.
        if s < 21:
            ct = CROSSING_POINTS[s]
            amplitude = 1.0
        elif s < 26:
            ct = 28 + 2 * (s - 21)
            amplitude = 0.8
        else:
            ct = None
            amplitude = 0.0
        base = [FIRST_RAW[c] * (1 + 0.04 * ((s * 7 + c * 3) % 11 - 5) / 5) if s else FIRST_RAW[c] for c in range(3)]
        plateau = (90.0, 60.0, 20.0)
        tm = 78.0 + 0.15 * ((s * 5) % 7) if amplitude else None
        for a in range(ACQS):
            if a < CYCLES:
                cycle = a + 1
                program, segment = 0, 2
                time = FIRST_ACQ_TIME + a * CYCLE_PERIOD
                # One block temperature per scan: every sample of an acquisition shares it.
                temp = 60.0 if a == 0 else r3(60.0 + random.Random(1000 + a).uniform(-0.12, 0.12))
                fl = []
                for c in range(3):
                    grow = 0.0
                    if ct is not None:
                        grow = amplitude * plateau[c] * (sigmoid((cycle - ct - 3) / 1.6) - sigmoid((1 - ct - 3) / 1.6))
                    drift = 0.004 * base[c] * (cycle - 1)
                    noise = 0.0 if cycle == 1 else rng.uniform(-0.01, 0.01) * base[c]
                    fl.append(r3(base[c] + grow + drift + noise) if cycle > 1 or s else base[c])
            else:
                k = a - CYCLES
                cycle = 1
                program, segment = 1, 4
                time = round(MELT_START + k * (MELT_END - MELT_START) / (MELT - 1))
                temp = r3(MELT_LOW + k * (MELT_HIGH - MELT_LOW) / (MELT - 1))
                fl = []
                for c in range(3):
                    # The product melts near tm; the dye's own signal falls slowly with temperature.
                    end = base[c] + (amplitude * plateau[c] if ct is not None else 0.0)
                    product = end * 0.75 * (sigmoid((tm - temp) / 0.9) if tm else 0.0)
                    background = base[c] * (1.6 - 0.012 * (temp - MELT_LOW))
                    fl.append(r3(product + background + rng.uniform(-0.005, 0.005) * base[c]))
            raw = [fl[0], fl[1], fl[2], fl[2], fl[1], fl[0]]
            row = [program, segment, cycle, time, temp]
            for c in range(6):
                row += [raw[c], GAINS[c]]
            rows.append(row)
    return rows


def profile(t):
    """The block temperature of the logged run at t milliseconds."""
    anneal = lambda j: FIRST_ACQ_TIME + j * CYCLE_PERIOD
    if t < 2000:
        return 29.469
    if t < 17000:
        return 29.469 + (95 - 29.469) * (t - 2000) / 15000
    if t < anneal(0) - 15000:
        return 95.0
    j = min(CYCLES - 1, max(0, (t - (anneal(0) - 15000)) // CYCLE_PERIOD))
    d = t - anneal(j)
    if j == CYCLES - 1 and d >= 5000:
        return 60.0 + (50.156 - 60.0) * (d - 5000) / 1000
    if d < -7000:
        return 95 - 35 * (d + 15000) / 8000
    if d < 5000:
        return 60.0
    if d < 13000:
        return 60 + 35 * (d - 5000) / 8000
    return 95.0


def temperature_log(rng):
    n, end = 10225, 2193450
    times = [0, 50] + [50 + round((i - 1) * (end - 50) / (n - 2)) for i in range(2, n)]
    pairs = []
    for i, t in enumerate(times):
        if i < 2:
            pairs.append((t, 29.469))
        elif i == n - 1:
            pairs.append((t, 50.156))
        else:
            pairs.append((t, r3(min(profile(t), 99.9) + rng.uniform(-0.03, 0.03))))
    return pairs


def number(v):
    if float(v).is_integer():
        return str(int(v))
    return repr(float(v))


def table(name, values, per_line):
    lines = [f"extern const double {name}[{len(values)}];", f"const double {name}[{len(values)}] = {{"]
    for i in range(0, len(values), per_line):
        lines.append("    " + ", ".join(number(v) for v in values[i:i + per_line]) + ",")
    lines.append("};")
    return "\n".join(lines)


def main():
    rng = random.Random(20061)
    rows = acquisitions(rng)
    pairs = temperature_log(rng)
    flat = [v for row in rows for v in row]
    log = [v for p in pairs for v in p]
    out = ["// Written by demodata/make_demo_data.py; do not edit by hand.", "",
           '#include "ui/charts/uDemoData.h"', "", "namespace BaseViews {", "",
           table("demoAcqInfo", flat, COLUMNS), "", table("demoTempInfo", log, 8), "",
           table("demoConcentrations", CONCENTRATIONS, 7), "", table("demoCrossingPoints", CROSSING_POINTS, 7), "",
           "} // namespace BaseViews", ""]
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "uDemoDataTables.cpp")
    with open(path, "w") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
