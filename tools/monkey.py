#!/usr/bin/env python3
"""Random input through the headless runner, checked after every dump.

    tools/monkey.py --bin build-asan/vellmira --config desktop --seed 1 --frames 100000

Drives the real program (`--headless --script -`) with commands drawn from a seed: keys,
holds, axes, clicks, touches and hovers on the names of the active objects the last dump
listed, pointer moves, typing, waits. Each episode starts the program on an empty data folder
and ends after --episode-frames frames or when the app quits. After every dump it checks:

  * the scene is a known one and dialogue_open one of its known values;
  * every number of the state record is within its range (answer slots by test, profiles,
    settings, navigation) and every percentage shown is 0..100;
  * preferences.json, once written, parses as JSON;
  * the program has not crashed (a sanitizer report or any exit other than a quit);
  * no screen that owns the current input focus stays busy: when every such screen has
    been busy for a few seconds, Return and Escape are pressed and 15 s pass with no other
    input; if they are all still busy, the screen is frozen. Which screens own which focus
    code the app says in its dumps ("focus" of each entry of "screens").

--seed takes one seed or several (1,2,3): the frames are shared out among them, each seed
with its own random stream and its own episodes.

On a failure it prints the seed, the configuration and the shortest script prefix that still
shows the failure (found by replaying prefixes), writes that script to --out, and exits 1.
Configurations: desktop (defaults), tv (--platform android --build-target gplay_tv),
demo (VELLMIRA_DEMO=1, the ad-supported edition).
"""

import argparse
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

CONFIGS = {
    "desktop": ([], {}),
    "tv": (["--platform", "android", "--build-target", "gplay_tv"], {}),
    "demo": ([], {"VELLMIRA_DEMO": "1"}),
}

SCENES = {"companies", "start", "tests"}
FOCUS_CODES = {0, 1, 2, 3, 10, 11, 20, 50, 5000}


SUSPECT_SECONDS = 3.0  # all owners busy this long across dumps: try Return and Escape
FROZEN_SECONDS = 15.0  # then this long with no other input

KEYS = ["up", "down", "left", "right", "return", "escape", "joy0", "back", "backspace", "tab", "space"]
TYPED = ["a", "Z", "7", " ", "Anna", "jo@example.com", "x" * 80, "Ωμέγα", "ß", "日本", "😀", "<b>",
         "<size=999>", "※", "|", "200|4", "\u00e9\u0301", "@", ".", "-_"]

# Answer slot ranges by test: (slot, largest value). Single-choice slots hold 0..n, the head
# of a multiple-choice question 0..2 and each of its options 0..1.
def _answer_ranges():
    top = [0] * 156
    def single(slot, n):
        top[slot] = n
    def multi(head, first, last):
        top[head] = 2
        for s in range(first, last + 1):
            top[s] = 1
    single(0, 4); single(1, 6); multi(2, 3, 6); multi(7, 8, 11); single(12, 5); multi(13, 14, 15)
    single(16, 6); single(17, 4); single(18, 2); single(19, 4); multi(20, 21, 24)
    single(25, 2); single(26, 3); single(27, 2); multi(28, 29, 32)
    single(33, 5); single(34, 3); multi(35, 36, 41); multi(42, 43, 46)
    single(47, 3); single(48, 3); multi(49, 50, 53)
    single(54, 2); single(55, 2); single(56, 2)
    single(57, 2); single(58, 2); multi(59, 60, 61); single(62, 4)
    for s in (63, 64, 65, 66):
        single(s, 3)
    single(67, 2); single(68, 4); multi(69, 70, 73); single(74, 3)
    single(75, 3); multi(76, 77, 79); single(80, 4); single(81, 4); single(82, 2)
    single(83, 2); single(84, 2); single(85, 4); single(86, 2); single(87, 2)
    for s in (88, 89, 90, 91):
        single(s, 2)
    multi(92, 93, 95); single(96, 2); single(97, 2); multi(98, 99, 102); multi(103, 104, 105)
    single(106, 4); multi(107, 108, 113); multi(114, 115, 118); multi(119, 120, 123)
    multi(124, 125, 129); multi(130, 131, 137)
    single(138, 6); single(139, 4); single(140, 5)
    single(141, 3); single(142, 3); single(143, 6); single(144, 6); multi(145, 146, 148)
    multi(149, 150, 152); single(153, 4); single(154, 4)
    return top

ANSWER_TOP = _answer_ranges()

RANGES = {
    "GL_DEMO": (0, 1), "GL_DETAILS": (0, 3), "GL_INPUT": (0, 2), "GL_GUISIZE": (0, 2),
    "use_mykeyboard": (0, 1), "is_android_tv": (0, 1), "device_has_mouse": (0, 1),
    "GL_HAVE_TROPHIES": (0, 1), "GL_SUBSCRIBE_EMAIL": (0, 1), "GL_FIRST_SAVE": (0, 1),
    "language": (0, 8), "sound_mute": (0, 1), "music_mute": (0, 1), "demo_gdpr_consent": (0, 2),
    "just_started": (0, 1), "initapp": (0, 1), "user_selected": (0, 4), "agreed_policy": (0, 2),
    "players": (0, 5), "test_selected": (0, 15), "inittest": (0, 2), "joystickno": (0, 999),
    "MAX_ANSWERS": (156, 156),
}
for _k in range(5):
    RANGES["agreed_subscribe%d" % _k] = (0, 1)
for _k in range(1, 6):
    RANGES["multiplayer%d_gender" % _k] = (0, 1)

PERCENT = re.compile(r"(-?\d+)\s*%")


def check_state(dump):
    """Returns a list of faults found in one dump."""
    faults = []
    if dump.get("scene") not in SCENES:
        faults.append("unknown scene %r" % dump.get("scene"))
    st = dump.get("state", {})
    if st.get("dialogue_open") not in FOCUS_CODES:
        faults.append("dialogue_open %r" % st.get("dialogue_open"))
    for key, (lo, hi) in RANGES.items():
        v = st.get(key)
        if not isinstance(v, int) or not lo <= v <= hi:
            faults.append("%s = %r outside %d..%d" % (key, v, lo, hi))
    for key in ["user%d_answers" % k for k in range(5)] + ["multiplayer%d_answers" % k for k in range(1, 6)]:
        arr = st.get(key)
        if not isinstance(arr, list) or len(arr) != 156:
            faults.append("%s is not 156 values" % key)
            continue
        for slot, v in enumerate(arr):
            if not isinstance(v, int) or not 0 <= v <= ANSWER_TOP[slot]:
                faults.append("%s[%d] = %r outside 0..%d" % (key, slot, v, ANSWER_TOP[slot]))
                break
    for key, lo, hi in (("user_gender", 0, 1), ("user_birthDay", 0, 31), ("user_birthMonth", 0, 12),
                        ("user_birthYear", 0, 9999)):
        arr = st.get(key)
        if not isinstance(arr, list) or len(arr) < 5:
            faults.append("%s has fewer than five profiles" % key)
            continue
        for k, v in enumerate(arr[:5]):
            if not isinstance(v, int) or not lo <= v <= hi:
                faults.append("%s[%d] = %r outside %d..%d" % (key, k, v, lo, hi))
    for t in dump.get("texts", []):
        for m in PERCENT.finditer(t.get("text", "")):
            if not 0 <= int(m.group(1)) <= 100:
                faults.append("label %s shows %s" % (t.get("name"), m.group(0)))
    return faults


def busy_owners(dump):
    """The active screens owning the current focus when every one of them is busy, else None.
    Which screens take input at which focus code comes from the app itself: each entry of the
    dump's "screens" lists its codes under "focus"."""
    code = dump.get("state", {}).get("dialogue_open")
    live = [s for s in dump.get("screens", []) if s["active"] and code in s.get("focus", [])]
    if not live or not all(s["busy"] for s in live):
        return None
    return sorted("%s(%s)" % (s["screen"], s["object"]) for s in live)


class Run:
    """One program run fed one command at a time; dumps are read back as they come."""

    def __init__(self, binary, config, seed, data_dir):
        args, env = CONFIGS[config]
        self.data_dir = data_dir
        self.err = tempfile.TemporaryFile(mode="w+", encoding="utf-8", errors="replace")
        self.proc = subprocess.Popen(
            [binary, "--headless", "--script", "-", "--data-dir", data_dir, "--seed", str(seed)] + args,
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self.err,
            env=dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", **env),
            text=True, encoding="utf-8", errors="replace", bufsize=1)

    def send(self, line):
        try:
            self.proc.stdin.write(line + "\n")
            self.proc.stdin.flush()
            return True
        except (BrokenPipeError, OSError):
            return False

    def dump(self):
        if not self.send("dump"):
            return None
        line = self.proc.stdout.readline()
        return json.loads(line) if line.strip() else None

    def finish(self):
        try:
            self.proc.stdin.close()
        except OSError:
            pass
        self.proc.stdout.read()
        self.proc.wait()
        self.err.seek(0)
        err = self.err.read()
        self.err.close()
        return self.proc.returncode, err


def prefs_fault(data_dir):
    path = os.path.join(data_dir, "preferences.json")
    if not os.path.exists(path):
        return None
    try:
        with open(path, encoding="utf-8") as f:
            json.load(f)
    except (ValueError, UnicodeDecodeError) as e:
        return "preferences.json does not parse: %s" % e
    return None


def crash_fault(code, err):
    if "ERROR: AddressSanitizer" in err or "runtime error:" in err or "LeakSanitizer" in err:
        report = [l for l in err.splitlines() if "ERROR" in l or "runtime error" in l]
        return "sanitizer: " + (report[0] if report else "report")
    if code != 0:
        return "exit code %d: %s" % (code, err.strip().splitlines()[-1] if err.strip() else "")
    return None


class Monkey:
    def __init__(self, binary, config, seed):
        self.binary, self.config, self.seed = binary, config, seed
        self.rng = random.Random("%s-%d" % (config, seed))
        self.frames = 0
        self.seen = {}  # (scene, dialogue_open) -> dumps
        self.probes = 0
        self.verbose = False
        self.quits = 0

    def command(self, dump):
        """One random command; names come from the dump just read (None: no fresh dump)."""
        r = self.rng
        roll = r.random()
        names = []
        if dump is not None:
            names = dump.get("targets", []) + [t["name"] for t in dump.get("texts", [])]
        if roll < 0.30 and names:
            verb = r.choice(["click", "click", "touch", "touch", "hover"])
            return "%s %s" % (verb, r.choice(names)), 3
        if roll < 0.55:
            return "key " + r.choice(KEYS[:8] if r.random() < 0.9 else KEYS), 1
        if roll < 0.62:
            s = round(r.uniform(0.05, 1.2), 2)
            return "hold %s %s" % (r.choice(KEYS[:8]), s), int(s * 60)
        if roll < 0.72:
            v = r.choice([-1, -0.5, -0.05, 0, 0, 0.05, 0.5, 1, round(r.uniform(-1, 1), 2)])
            return "axis %s %s" % (r.choice(["horizontal", "vertical"]), v), 0
        if roll < 0.78:
            return "move %d %d" % (r.randint(-50, 1330), r.randint(-50, 770)), 1
        if roll < 0.83:
            return "type " + "".join(r.choice(TYPED) for _ in range(r.randint(1, 3))), 1
        if roll < 0.93:
            n = r.randint(1, 12)
            return "frames %d" % n, n
        s = round(r.choice([0.1, 0.3, 0.5, 1, 2, 4]) * r.random() + 0.05, 2)
        return "wait %s" % s, int(round(s * 60))

    def episode(self, index, frames):
        """Runs one episode; returns (script, fault) with fault None when all was well."""
        app_seed = self.seed * 1000 + index
        data = tempfile.mkdtemp(prefix="monkey-")
        run = Run(self.binary, self.config, app_seed, data)
        script, fault, used = [], None, 0
        suspect = None  # (since game time, owners)
        dump = run.dump()
        script.append("dump")
        while fault is None and dump is not None and used < frames:
            fault = self.check(dump, data)
            if fault:
                break
            owners = busy_owners(dump)
            if owners is None:
                suspect = None
            elif suspect is None or suspect[1] != owners:
                suspect = (dump["time"], owners)
            elif dump["time"] - suspect[0] >= SUSPECT_SECONDS:
                self.probes += 1
                if self.verbose:
                    print("monkey: probe at %.1f s: %s" % (dump["time"], ", ".join(owners)))
                probe = ["key return", "key escape", "wait %g" % FROZEN_SECONDS]
                for c in probe:
                    run.send(c)
                script += probe
                dump = run.dump()
                script.append("dump")
                if dump is not None and busy_owners(dump) == owners:
                    fault = "frozen: %s busy for %.1f s of game time" % (
                        ", ".join(owners), dump["time"] - suspect[0])
                    break
                suspect = None
                continue
            fresh = dump
            for _ in range(self.rng.randint(1, 6)):
                cmd, _ = self.command(fresh)
                fresh = None
                if not run.send(cmd):
                    break
                script.append(cmd)
            dump = run.dump()
            script.append("dump")
            if dump is not None:
                used = dump["frame"]
        # A run that ends before its frames are used has quit (exit 0) or crashed.
        code, err = run.finish()
        if dump is None and code == 0:
            self.quits += 1
        if fault is None:
            fault = crash_fault(code, err)
        if fault is None:
            fault = prefs_fault(data)
        shutil.rmtree(data, ignore_errors=True)
        self.frames += used
        return app_seed, script, fault

    def check(self, dump, data):
        key = "%s/%s" % (dump.get("scene"), dump.get("state", {}).get("dialogue_open"))
        self.seen[key] = self.seen.get(key, 0) + 1
        faults = check_state(dump)
        p = prefs_fault(data)
        if p:
            faults.append(p)
        return faults[0] if faults else None

    # --- replays -----------------------------------------------------------------------
    def replay(self, app_seed, script):
        """Runs a script to its end; returns the first fault it shows, or None."""
        args, env = CONFIGS[self.config]
        data = tempfile.mkdtemp(prefix="monkey-replay-")
        proc = subprocess.run(
            [self.binary, "--headless", "--script", "-", "--data-dir", data, "--seed", str(app_seed)] + args,
            input="\n".join(script) + "\n", capture_output=True, text=True, encoding="utf-8",
            errors="replace", env=dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", **env))
        dumps = [json.loads(l) for l in proc.stdout.splitlines() if l.strip()]
        fault = None
        for d in dumps:
            fault = self.check(d, data)
            if fault:
                break
        if fault is None and len(dumps) >= 2 and script[-4:-1] == ["key return", "key escape", "wait %g" % FROZEN_SECONDS]:
            before, after = busy_owners(dumps[-2]), busy_owners(dumps[-1])
            if before is not None and before == after:
                fault = "frozen: " + ", ".join(after)
        if fault is None:
            fault = crash_fault(proc.returncode, proc.stderr)
        if fault is None:
            fault = prefs_fault(data)
        shutil.rmtree(data, ignore_errors=True)
        return fault

    def shortest_prefix(self, app_seed, script, fault):
        """The shortest prefix (cut at a command, then the probe or a dump) that still fails."""
        kind = fault.split(":")[0]
        frozen = fault.startswith("frozen")
        tail = (["dump", "key return", "key escape", "wait %g" % FROZEN_SECONDS, "dump"] if frozen else ["dump"])
        body = [c for c in script if c != "dump"]  # dumps change nothing in the app

        def fails(n):
            f = self.replay(app_seed, body[:n] + tail)
            return f is not None and f.split(":")[0] == kind

        lo, hi = 0, len(body)
        if not fails(hi):
            return script  # not reproduced by a replay of the prefix: give the whole run
        while lo < hi:
            mid = (lo + hi) // 2
            if fails(mid):
                hi = mid
            else:
                lo = mid + 1
        return body[:hi] + tail


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bin", default="build/vellmira")
    ap.add_argument("--config", choices=sorted(CONFIGS), default="desktop")
    ap.add_argument("--seed", default="1", help="a seed, or several separated by commas")
    ap.add_argument("--frames", type=int, default=100000, help="frames in total over all seeds and episodes")
    ap.add_argument("--episode-frames", type=int, default=12000)
    ap.add_argument("--verbose", action="store_true", help="report each busy probe")
    ap.add_argument("--out", default="monkey-failure.script", help="where a failing prefix is written")
    a = ap.parse_args()

    seeds = [int(x) for x in a.seed.split(",") if x.strip()]
    for k, seed in enumerate(seeds):
        # The frames shared out: the first seeds take what does not divide evenly.
        frames = a.frames // len(seeds) + (1 if k < a.frames % len(seeds) else 0)
        m = Monkey(a.bin, a.config, seed)
        m.verbose = a.verbose
        episode = 0
        while m.frames < frames:
            app_seed, script, fault = m.episode(episode, min(a.episode_frames, frames - m.frames))
            if fault:
                print("monkey: FAILED (%s, seed %d, episode %d, app seed %d): %s" %
                      (a.config, seed, episode, app_seed, fault))
                prefix = m.shortest_prefix(app_seed, script, fault)
                with open(a.out, "w", encoding="utf-8") as f:
                    f.write("\n".join(prefix) + "\n")
                args, env = CONFIGS[a.config]
                print("monkey: shortest prefix (%d commands), written to %s; replay with" % (len(prefix), a.out))
                print("  %s%s --headless --data-dir $(mktemp -d) --seed %d %s --script %s" %
                      ("".join("%s=%s " % kv for kv in env.items()), a.bin, app_seed, " ".join(args), a.out))
                for c in prefix:
                    print("    " + c)
                return 1
            episode += 1
        print("monkey: %s seed %d: %d frames in %d episodes (%d quit), %d busy probes, no fault" %
              (a.config, seed, m.frames, episode, m.quits, m.probes))
        print("monkey: dumps by scene/focus: " + ", ".join("%s %d" % kv for kv in sorted(m.seen.items())))
    return 0


if __name__ == "__main__":
    sys.exit(main())
