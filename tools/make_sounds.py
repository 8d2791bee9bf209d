#!/usr/bin/env python3
"""Synthesises every interface sound and the scene music of Vellmira.

Writes 16-bit mono WAV files at 22050 Hz into data/sounds/ (or the folder given
as the first argument) and a list of the sound names, data/sounds/sounds.txt.
Standard library only; the output is the same on every run (seeded noise).

Interface sounds are short and soft (peaks at -6 dBFS at most); music tracks
loop without a seam: every note is written into a ring buffer of exactly one
loop length, so tails that pass the end continue at the start.
"""

import math
import os
import random
import struct
import sys
import wave

RATE = 22050
TAU = 2.0 * math.pi


def note(name):
    """Frequency of a note name such as 'A4', 'C#5', 'Eb3'."""
    names = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    semis = names[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        semis += 1
        rest = rest[1:]
    elif rest.startswith("b"):
        semis -= 1
        rest = rest[1:]
    octave = int(rest)
    return 440.0 * 2.0 ** ((semis + 12 * (octave - 4)) / 12.0)


def buffer(seconds):
    return [0.0] * int(round(seconds * RATE))


def env_adsr(t, dur, attack, release):
    """Linear attack, exponential-looking decay to zero at dur."""
    if t < 0 or t >= dur:
        return 0.0
    a = t / attack if t < attack else 1.0
    r = (dur - t) / release if t > dur - release else 1.0
    return a * r


def add_tone(buf, start, dur, freq, amp, partials=((1, 1.0),), decay=6.0,
             attack=0.004, glide=0.0, ring=False, vibrato=0.0):
    """Adds a decaying tone. partials: (ratio, weight). glide: fraction of
    freq added linearly over the note. ring: wrap into the buffer (loops)."""
    n = len(buf)
    s0 = int(start * RATE)
    count = int(dur * RATE)
    phases = [0.0] * len(partials)
    for i in range(count):
        t = i / RATE
        e = env_adsr(t, dur, attack, min(0.05, dur * 0.3)) * math.exp(-decay * t)
        if e == 0.0:
            continue
        f = freq * (1.0 + glide * t / dur)
        if vibrato:
            f *= 1.0 + vibrato * math.sin(TAU * 5.0 * t)
        v = 0.0
        for k, (ratio, w) in enumerate(partials):
            phases[k] += TAU * f * ratio / RATE
            v += w * math.sin(phases[k])
        idx = s0 + i
        if ring:
            idx %= n
        elif idx >= n:
            break
        buf[idx] += amp * e * v


def add_noise(buf, start, dur, amp, rng, cutoff_from=2000.0, cutoff_to=2000.0,
              shape="decay", decay=30.0):
    """Adds one-pole low-passed noise whose cutoff sweeps from -> to."""
    s0 = int(start * RATE)
    count = int(dur * RATE)
    y = 0.0
    for i in range(count):
        t = i / RATE
        fc = cutoff_from + (cutoff_to - cutoff_from) * (t / dur)
        a = 1.0 - math.exp(-TAU * fc / RATE)
        y += a * (rng.uniform(-1.0, 1.0) - y)
        if shape == "decay":
            e = math.exp(-decay * t) * min(1.0, t / 0.002)
        else:  # swell: rises then falls
            x = t / dur
            e = math.sin(math.pi * x) ** 2
        idx = s0 + i
        if idx >= len(buf):
            break
        buf[idx] += amp * e * y


def lowpass(buf, cutoff, ring=False):
    a = 1.0 - math.exp(-TAU * cutoff / RATE)
    y = buf[-1] if ring else 0.0
    passes = 2 if ring else 1
    out = list(buf)
    for _ in range(passes):
        for i, x in enumerate(buf):
            y += a * (x - y)
            out[i] = y
    return out


def echo(buf, delays, feedback, ring=False):
    """A few feedback delay lines summed: a small, soft room."""
    n = len(buf)
    out = list(buf)
    for d, g in delays:
        dl = int(d * RATE)
        line = [0.0] * n
        passes = 3 if ring else 1
        for _ in range(passes):
            for i in range(n):
                j = i - dl
                if j < 0:
                    if not ring:
                        line[i] = buf[i]
                        continue
                    j += n
                line[i] = buf[i] + feedback * line[j]
        for i in range(n):
            out[i] += g * (line[i] - buf[i])
    return out


def fade_edges(buf, fade_in=0.003, fade_out=0.02):
    n = len(buf)
    fi = max(1, int(fade_in * RATE))
    fo = max(1, int(fade_out * RATE))
    for i in range(min(fi, n)):
        buf[i] *= i / fi
    for i in range(min(fo, n)):
        buf[n - 1 - i] *= i / fo
    return buf


def normalise(buf, peak):
    m = max((abs(x) for x in buf), default=0.0)
    if m <= 0.0:
        return buf
    g = peak / m
    return [x * g for x in buf]


def write_wav(path, buf):
    frames = bytearray()
    for x in buf:
        v = int(round(max(-1.0, min(1.0, x)) * 32767.0))
        frames += struct.pack("<h", v)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))


# --- interface sounds -----------------------------------------------------------

BELL = ((1, 1.0), (2.0, 0.25), (3.01, 0.12), (4.2, 0.05))
SOFT = ((1, 1.0), (2, 0.18), (3, 0.06))
MARIMBA = ((1, 1.0), (4.0, 0.12), (9.8, 0.03))


def snd_select():
    b = buffer(0.12)
    add_tone(b, 0.0, 0.12, note("E6"), 0.6, SOFT, decay=28.0, glide=0.04)
    return b


def snd_ok():
    b = buffer(0.26)
    add_tone(b, 0.0, 0.16, note("A5"), 0.5, MARIMBA, decay=20.0)
    add_tone(b, 0.06, 0.20, note("E6"), 0.55, MARIMBA, decay=18.0)
    return b


def snd_click(rng):
    b = buffer(0.05)
    add_noise(b, 0.0, 0.05, 0.5, rng, 3500.0, 1500.0, decay=120.0)
    add_tone(b, 0.0, 0.04, 2200.0, 0.35, ((1, 1.0),), decay=110.0)
    return b


def snd_slide(rng):
    b = buffer(0.36)
    add_noise(b, 0.0, 0.36, 1.0, rng, 400.0, 2600.0, shape="swell")
    return lowpass(b, 3000.0)


def snd_wrong():
    b = buffer(0.42)
    tone = ((1, 1.0), (3, 0.22), (5, 0.08))
    add_tone(b, 0.0, 0.18, note("E4"), 0.5, tone, decay=9.0)
    add_tone(b, 0.15, 0.27, note("C4"), 0.5, tone, decay=8.0, glide=-0.03)
    return lowpass(b, 2400.0)


def snd_choice(k):
    tops = [("C6", "G6"), ("D6", "A6"), ("E6", "B6")][k]
    b = buffer(0.55)
    add_tone(b, 0.0, 0.5, note(tops[0]), 0.45, BELL, decay=7.0)
    add_tone(b, 0.07, 0.48, note(tops[1]), 0.3, BELL, decay=8.0)
    return b


def snd_completed():
    b = buffer(1.2)
    for i, n in enumerate(["C5", "E5", "G5", "C6"]):
        add_tone(b, 0.11 * i, 0.9, note(n), 0.32, BELL, decay=4.5)
    add_tone(b, 0.33, 0.85, note("E6"), 0.16, BELL, decay=4.5)
    return echo(b, [(0.11, 0.25)], 0.3)


def snd_neon_on(rng):
    b = buffer(0.5)
    # flicker: bursts of mains hum with crackle, the last one steady
    bursts = [(0.0, 0.04), (0.08, 0.03), (0.15, 0.35)]
    for start, dur in bursts:
        s0 = int(start * RATE)
        for i in range(int(dur * RATE)):
            t = i / RATE
            e = min(1.0, t / 0.004) * min(1.0, (dur - t) / 0.02)
            hum = 0.0
            for h in (1, 2, 3, 4, 5):
                hum += math.sin(TAU * 100.0 * h * (start + t)) / h
            crack = rng.uniform(-1, 1) * (0.5 if rng.random() < 0.05 else 0.05)
            b[s0 + i] += e * (0.35 * hum + crack)
    return lowpass(b, 3500.0)


def snd_neon_off(rng):
    b = buffer(0.22)
    for i in range(int(0.2 * RATE)):
        t = i / RATE
        e = math.exp(-14.0 * t)
        hum = sum(math.sin(TAU * 100.0 * (1.0 - 0.8 * t) * h * t) / h for h in (1, 2, 3))
        b[i] += e * 0.4 * hum
    add_noise(b, 0.0, 0.03, 0.6, rng, 4000.0, 1000.0, decay=90.0)
    return lowpass(b, 3000.0)


def snd_tick(rng):
    b = buffer(0.06)
    add_tone(b, 0.0, 0.05, 1400.0, 0.5, ((1, 1.0), (2.7, 0.3)), decay=90.0)
    add_noise(b, 0.0, 0.02, 0.25, rng, 5000.0, 2000.0, decay=200.0)
    return b


def snd_rechnormal():
    b = buffer(0.6)
    add_tone(b, 0.0, 0.3, note("G5"), 0.4, BELL, decay=9.0)
    add_tone(b, 0.09, 0.5, note("D6"), 0.4, BELL, decay=6.0)
    add_tone(b, 0.09, 0.5, note("G6"), 0.15, BELL, decay=7.0)
    return b


def snd_logo_jingle():
    b = buffer(2.8)
    melody = [("D5", 0.0), ("F#5", 0.18), ("A5", 0.36), ("D6", 0.54), ("C#6", 0.9), ("A5", 1.08)]
    for n, t in melody:
        add_tone(b, t, 1.5, note(n), 0.28, BELL, decay=3.2)
    for n in ("D3", "A3", "D4", "F#4"):
        add_tone(b, 0.0, 2.6, note(n), 0.12, SOFT, decay=0.9, attack=0.3)
    return echo(b, [(0.19, 0.3), (0.31, 0.2)], 0.35)


# --- music ----------------------------------------------------------------------

def music(chords, bpm, bars_per_chord, melody_seed, bass_oct, bell_oct, cutoff):
    """A calm loop: pad chords, a soft bass and a sparse bell arpeggio.

    chords: list of lists of note names (pitch classes with octave 0 offsets
    applied below). The loop is len(chords) * bars_per_chord bars of 4 beats.
    """
    beat = 60.0 / bpm
    bar = 4 * beat
    total = len(chords) * bars_per_chord * bar
    b = buffer(total)
    rng = random.Random(melody_seed)
    for ci, chord in enumerate(chords):
        t0 = ci * bars_per_chord * bar
        span = bars_per_chord * bar
        # pad: slow attack, long release that rings over the next chord
        for n in chord:
            f = note(n + "4")
            add_tone(b, t0, span + 1.5, f, 0.10, ((1, 1.0), (2, 0.2), (3, 0.05)),
                     decay=0.25, attack=1.2, ring=True, vibrato=0.002)
        add_tone(b, t0, span + 0.5, note(chord[0] + str(bass_oct)), 0.16, SOFT,
                 decay=0.6, attack=0.15, ring=True)
        # bells: an eighth-note pattern, thinned out at random (seeded)
        steps = int(span / (beat / 2))
        pool = [n + str(bell_oct) for n in chord] + [chord[0] + str(bell_oct + 1)]
        for s in range(steps):
            if rng.random() < 0.45:
                continue
            n = pool[rng.randrange(len(pool))]
            add_tone(b, t0 + s * beat / 2, 1.6, note(n), 0.07, BELL, decay=2.5,
                     ring=True)
    b = lowpass(b, cutoff, ring=True)
    b = echo(b, [(beat * 0.75, 0.25), (beat * 1.5, 0.15)], 0.35, ring=True)
    return b


def music_companies():
    return music([["D", "F#", "A"], ["B", "D", "F#"], ["G", "B", "D"], ["A", "C#", "E"]],
                 bpm=72, bars_per_chord=1, melody_seed=11, bass_oct=2, bell_oct=5,
                 cutoff=3500.0)


def music_start():
    return music([["C", "E", "G"], ["A", "C", "E"], ["F", "A", "C"], ["G", "B", "D"]],
                 bpm=66, bars_per_chord=2, melody_seed=23, bass_oct=2, bell_oct=5,
                 cutoff=3200.0)


def music_tests():
    return music([["A", "C", "E"], ["F", "A", "C"], ["C", "E", "G"], ["G", "B", "D"]],
                 bpm=60, bars_per_chord=2, melody_seed=37, bass_oct=2, bell_oct=5,
                 cutoff=2800.0)


# name -> (builder, peak, is_loop, what it is for)
def catalogue():
    rng = random.Random(1234)
    return [
        ("select", lambda: snd_select(), 0.45, False, "highlight moves"),
        ("ok", lambda: snd_ok(), 0.5, False, "confirm, first step of a press"),
        ("click", lambda: snd_click(rng), 0.4, False, "pointer click"),
        ("slide", lambda: snd_slide(rng), 0.35, False, "a panel or card slides"),
        ("wrong", lambda: snd_wrong(), 0.3, False, "refused input, failure"),
        ("choice1", lambda: snd_choice(0), 0.45, False, "answer chosen (first of three)"),
        ("choice2", lambda: snd_choice(1), 0.45, False, "answer chosen (second of three)"),
        ("choice3", lambda: snd_choice(2), 0.45, False, "answer chosen (third of three)"),
        ("completed", lambda: snd_completed(), 0.5, False, "a value was taken"),
        ("neon_on", lambda: snd_neon_on(rng), 0.3, False, "the logo's neon light comes on"),
        ("neon_off", lambda: snd_neon_off(rng), 0.3, False, "the logo's neon light goes out"),
        ("tick", lambda: snd_tick(rng), 0.35, False, "waiting tick while sending"),
        ("rechnormal", lambda: snd_rechnormal(), 0.45, False, "name accepted, e-mail sent"),
        ("logo_jingle", lambda: snd_logo_jingle(), 0.5, False, "maker's logo animation"),
        ("music_companies", music_companies, 0.32, True, "music of the start-up scene"),
        ("music_start", music_start, 0.32, True, "music of the main menu scene"),
        ("music_tests", music_tests, 0.32, True, "music of the tests scene"),
    ]


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = argv[1] if len(argv) > 1 else os.path.join(root, "data", "sounds")
    os.makedirs(out, exist_ok=True)
    lines = ["# sound name<TAB>file<TAB>use (written by tools/make_sounds.py)"]
    for name, build, peak, is_loop, use in catalogue():
        buf = build()
        if not is_loop:
            buf = fade_edges(buf)
        buf = normalise(buf, peak)
        fname = name + ".wav"
        write_wav(os.path.join(out, fname), buf)
        lines.append("%s\t%s\t%s%s" % (name, fname, use, " (loops)" if is_loop else ""))
        print("%-16s %6.2f s" % (name, len(buf) / RATE))
    with open(os.path.join(out, "sounds.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
