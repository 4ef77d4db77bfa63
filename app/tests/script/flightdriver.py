"""What the flight screen's end-to-end drivers share: the home screen's Fly
button and the first-use steps (667x375 points), the view dumps' readers and
one run of zyrpilot headless with its emulator on a script."""
import json
import os
import subprocess

FLY = (410, 128)  # the Fly button of the home screen
TUTORIAL = (333, 250)  # a tap anywhere moves the first-use tips on
CLOSE_CHECKLIST = (461, 77)  # the close button of the check list that opens on the first connection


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


def run(app, steps, tmp, timeout, extra=()):
    """Writes the steps to a script in tmp and runs the application on it."""
    script = os.path.join(tmp, "script.txt")
    with open(script, "w") as f:
        f.write(steps)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    cmd = [app, "--headless", "--audio", "null", "--home", os.path.join(tmp, "home"), "--script", script, *extra]
    return cmd, subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=timeout)
