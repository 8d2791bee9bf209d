#!/usr/bin/env python3
"""Kills the real app with SIGKILL at random moments while it saves its preferences, and
checks that every preferences.json left behind is whole: exactly one of the states the app
saved (the old one or the new one), never torn, empty or moved aside.

Each round starts the headless app on one data folder with a script that opens the settings
panel, switches the music and closes the panel again and again (every close is a save, and
each save flips `music_mute`), and kills it after a random delay within the time the script
takes. Then the file is read back and compared with the two states the app can have saved.

    tools/kill_during_save.py --program build/vellmira --kills 1000
"""
import argparse
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

CYCLE = "click SideMenu\nwait 0.6\nclick Settings_Music\nwait 0.2\nkey escape\nwait 0.6\n"


def run(program, data_dir, args, stdin=None, timeout=60):
    env = dict(os.environ, VELLMIRA_DEMO="0", SDL_AUDIODRIVER="dummy", SDL_VIDEODRIVER="dummy")
    cmd = [program, "--headless", "--data-dir", data_dir, "--language", "English"] + args
    return subprocess.run(cmd, input=stdin, env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, timeout=timeout, text=True)


def read_state(path):
    with open(path, "rb") as f:
        raw = f.read()
    return json.loads(raw.decode("utf-8"))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--program", required=True, help="the vellmira executable")
    ap.add_argument("--kills", type=int, default=100)
    ap.add_argument("--cycles", type=int, default=40, help="saves per round")
    ap.add_argument("--seed", type=int, default=None)
    ap.add_argument("--keep", action="store_true", help="keep the data folder")
    opts = ap.parse_args()
    seed = opts.seed if opts.seed is not None else random.randrange(1 << 30)
    rng = random.Random(seed)
    program = os.path.abspath(opts.program)
    data_dir = tempfile.mkdtemp(prefix="vm_kill_save_")
    prefs = os.path.join(data_dir, "preferences.json")
    script = "wait 3\n" + CYCLE * opts.cycles + "quit\n"
    try:
        # A first run writes the first-run state; a second, whole round measures how long a
        # round takes and gives the other state of the music switch.
        if run(program, data_dir, ["--seconds", "0.1"]).returncode != 0:
            sys.exit("kill_during_save: the first run failed")
        start = time.monotonic()
        if run(program, data_dir, ["--start-scene", "start", "--script", "-"], stdin=script).returncode != 0:
            sys.exit("kill_during_save: a whole round failed")
        span = time.monotonic() - start
        first = read_state(prefs)
        states = [dict(first, music_mute=0), dict(first, music_mute=1)]
        env = dict(os.environ, VELLMIRA_DEMO="0", SDL_AUDIODRIVER="dummy", SDL_VIDEODRIVER="dummy")
        cmd = [program, "--headless", "--data-dir", data_dir, "--language", "English",
               "--start-scene", "start", "--script", "-"]
        torn = 0
        for k in range(opts.kills):
            p = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, env=env, text=True)
            p.stdin.write(script)
            p.stdin.close()
            time.sleep(rng.uniform(0, span))
            p.send_signal(signal.SIGKILL)
            p.wait()
            names = os.listdir(data_dir)
            try:
                state = read_state(prefs)
            except (OSError, ValueError) as e:
                state = None
                why = str(e)
            if state not in states or any(n.startswith("preferences.json.broken-") for n in names):
                torn += 1
                print(f"kill {k}: preferences.json is not a saved state ({why if state is None else 'other values'})")
        print(f"kill_during_save: {opts.kills} kills during saves (seed {seed}, {span:.2f} s a round): "
              f"{torn} files not whole")
        sys.exit(1 if torn else 0)
    finally:
        if opts.keep:
            print("data folder:", data_dir)
        else:
            shutil.rmtree(data_dir, ignore_errors=True)


if __name__ == "__main__":
    main()
