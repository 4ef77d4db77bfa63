"""What the flight screen's end-to-end drivers share: the home screen's Fly
button and the first-use steps (667x375 points), the view dumps' readers and
one run of zyrpilot headless with its emulator on a script."""
import json
import os
import shutil
import subprocess
import sys

FLY = (410, 128)  # the Fly button of the home screen
TUTORIAL = (333, 250)  # a tap anywhere moves the first-use tips on
CLOSE_CHECKLIST = (461, 77)  # the close button of the check list that opens on the first connection
TUTORIAL_IMAGE = "tutorial/tutorial_fpvTips{}_image_en_iPhone6.png"  # the first-use tips' pictures, 1-3

# From the home screen to the flight screen with nothing over it, each step
# waiting on what it leads to: the home screen and the link, Fly, the check
# list that opens on the first connection closed, the three first-use tips
# tapped away.
OPEN_FLIGHT = f"""wait-for text Fly
wait-log greeted on the video link
tap {FLY[0]} {FLY[1]}
wait-for view ZYRCheckListView
tap {CLOSE_CHECKLIST[0]} {CLOSE_CHECKLIST[1]}
wait-gone view ZYRCheckListView
""" + "".join(f"""wait-for image {TUTORIAL_IMAGE.format(i)}
tap {TUTORIAL[0]} {TUTORIAL[1]}
wait-gone image {TUTORIAL_IMAGE.format(i)}
""" for i in (1, 2, 3))


def views(node):
    yield node
    for child in node.get("children", []):
        yield from views(child)


def visible(dump):
    return [v for v in views(dump) if v.get("visible")]


def find(dump, key, value):
    return [v for v in visible(dump) if v.get(key) == value]


def texts(node):
    return [v["text"] for v in views(node) if v.get("text") and v.get("visible")]


def load(path, failures):
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        failures.append(f"no dump {os.path.basename(path)}: {e}")
        return {}


def thread_stacks(pid):
    """Every thread's stack of a live process, when gdb is there to ask."""
    if not shutil.which("gdb"):
        return "(no gdb for the threads' stacks)"
    try:
        got = subprocess.run(["gdb", "-p", str(pid), "-batch", "-ex", "thread apply all bt 20"],
                             capture_output=True, text=True, timeout=60)
        return got.stdout[-30000:]
    except subprocess.TimeoutExpired:
        return "(gdb did not answer)"


def run(app, steps, tmp, timeout, extra=()):
    """Writes the steps to a script in tmp and runs the application on it.
    An application still up after `timeout` seconds has its threads' stacks
    and what it wrote so far printed, then it is ended (exit code None):
    a run that hangs tells why before CTest's own time-out ends it silently."""
    script = os.path.join(tmp, "script.txt")
    with open(script, "w") as f:
        f.write(steps)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    cmd = [app, "--headless", "--verbose", "--audio", "null", "--home", os.path.join(tmp, "home"), "--script", script, *extra]
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        out, err = proc.communicate(timeout=timeout)
        return cmd, subprocess.CompletedProcess(cmd, proc.returncode, out, err)
    except subprocess.TimeoutExpired:
        stacks = thread_stacks(proc.pid)
        proc.terminate()
        try:
            out, err = proc.communicate(timeout=5)
        except subprocess.TimeoutExpired:
            proc.kill()
            out, err = proc.communicate()
        print(f"{os.path.basename(app)} did not end within {timeout} s; its threads then:\n{stacks}\n"
              f"what it wrote:\n{(out + err)[-6000:]}", file=sys.stderr)
        return cmd, subprocess.CompletedProcess(cmd, None, out, err)


def emulator_states(output):
    """The emulator's state lines, parsed, in order."""
    out = []
    for line in output.splitlines():
        line = line.strip()
        if line.startswith("emulator: "):
            line = line[len("emulator: "):]
        if line.startswith("{") and '"flight"' in line:
            try:
                out.append(json.loads(line))
            except ValueError:
                pass
    return out


def request_bodies(output, command):
    """The bodies of the requests of one command ("6,25") in each of the emulator's request logs, in order."""
    logs = []
    for line in output.splitlines():
        start = line.find("emulator: requests [")
        if start < 0:
            continue
        try:
            entries = json.loads(line[start + len("emulator: requests "):])
        except ValueError:
            continue
        logs.append([str(e.get("body", "")).lower() for e in entries if isinstance(e, dict) and e.get("command") == command])
    return logs


def drive(name, steps, check):
    """The common command line (--app, --shots, --keep, --timeout) of a driver:
    runs steps(work, shots) and check(work, output, failures); 0 when nothing failed."""
    import argparse
    import sys
    import tempfile
    p = argparse.ArgumentParser()
    p.add_argument("--app", required=True)
    p.add_argument("--shots")
    p.add_argument("--keep")
    p.add_argument("--timeout", type=float, default=120)
    a = p.parse_args()
    failures = []
    with tempfile.TemporaryDirectory(prefix=f"zyr-{name}-") as tmp:
        work = a.keep or tmp
        os.makedirs(work, exist_ok=True)
        shots = a.shots and os.path.abspath(a.shots)
        if shots:
            os.makedirs(shots, exist_ok=True)
        _, result = run(a.app, steps(work, shots), work, a.timeout)
        output = result.stdout + result.stderr
        if result.returncode != 0:
            failures.append(f"zyrpilot exited {result.returncode}: {output[-2000:]}")
        check(work, output, failures)
    if failures:
        print(f"check-{name}: FAILED\n  " + "\n  ".join(failures))
        sys.stdout.flush()
        return 1
    print(f"check-{name}: ok")
    return 0


WIDGET = (500, 330)  # the map's corner widget on the flight screen
GS_TIP_IMAGE = "tutorial/tutorial_gsTips_image_en_iPhone6.png"  # the ground station's first-use tip

# From the clear flight screen to the ground station: the map's corner widget
# brings it full screen (its right panel), and its first-use tip is tapped away.
OPEN_STATION = f"""tap {WIDGET[0]} {WIDGET[1]}
wait-for view ZYRGSControlsViewRight
wait-for image {GS_TIP_IMAGE}
tap {TUTORIAL[0]} {TUTORIAL[1]}
wait-gone image {GS_TIP_IMAGE}
"""

# A panel's or an alert's 0.3 s fade-in has no end to wait on, and a tap during
# it can go astray: this short pause comes between its wait-for and the tap.
SETTLE = "wait 0.4"

# OPEN_FLIGHT with SETTLE between the check list's showing and its close: a
# close tapped during its fade-in leaves the top bar and the instruments hidden
# (about one run in six on two busy cores).
OPEN_FLIGHT_SETTLED = OPEN_FLIGHT.replace("wait-for view ZYRCheckListView\n",
                                          f"wait-for view ZYRCheckListView\n{SETTLE}\n", 1)
