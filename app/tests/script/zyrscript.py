"""Helpers of the end-to-end drivers (check-flight-run, check-settings-run): the
view dumps read back, the application run headless with its emulator on a
script of steps, and the first-use screens of the flight screen closed."""
import json
import os
import re
import subprocess

FLY = (410, 128)  # the Fly button of the home screen (667x375 points)
TUTORIAL = (333, 250)  # a tap anywhere moves the first-use tips on
CLOSE_CHECKLIST = (461, 77)  # the close button of the check list that opens on the first connection


def point(p):
    return "%d %d" % p


# The flight screen from the home screen: Fly, the check list closed, the first-use tips tapped through.
OPEN_FLIGHT = "\n".join(["wait 5", "tap " + point(FLY), "wait 6", "tap " + point(CLOSE_CHECKLIST), "wait 1"]) + "\n"
SKIP_TIPS = "".join("tap %s\nwait 1\n" % point(TUTORIAL) for _ in range(4))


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


def number(text):
    m = re.search(r"-?\d+(\.\d+)?", text or "")
    return float(m.group(0)) if m else None


def alerts(dump):
    """Visible alert views (any class named *AlertView) with their texts."""
    return [(v.get("class"), texts(v)) for v in visible(dump) if str(v.get("class", "")).endswith("AlertView")]


def run(app, steps, tmp, timeout, home=None, name="script.txt"):
    """zyrpilot headless on the steps (its container `home`, by default tmp/home)."""
    script = os.path.join(tmp, name)
    with open(script, "w") as f:
        f.write(steps)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    cmd = [app, "--headless", "--audio", "null", "--home", home or os.path.join(tmp, "home"), "--script", script]
    return cmd, subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=timeout)


def load(path, failures):
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        failures.append(f"no dump {os.path.basename(path)}: {e}")
        return {}


def keep(tmp, folder, output):
    """Copies the dumps and the output into `folder`."""
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(tmp):
        if name.endswith(".json"):
            with open(os.path.join(tmp, name)) as src, open(os.path.join(folder, name), "w") as dst:
                dst.write(src.read())
    with open(os.path.join(folder, "output.txt"), "w") as f:
        f.write(output)
