#!/usr/bin/env python3
"""Writes the seed corpus of every harness into fuzz/corpus/<reader>/.

   fuzz/make_corpus.py BUILD_DIR

Seeds come from the project's own generated data in BUILD_DIR (data/ made by
the tools, examples/walker_data/ made by make_walker_data) and from small
hand-made files, each an edge of its format. Files already in the corpus
(regression cases among them) are kept."""
import os
import struct
import sys

root = os.path.dirname(os.path.abspath(__file__))
build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "..", "build")
data = os.path.join(build, "data")
walker = os.path.join(build, "examples", "walker_data")


def put(reader, name, content):
    folder = os.path.join(root, "corpus", reader)
    os.makedirs(folder, exist_ok=True)
    if isinstance(content, str):
        content = content.encode()
    with open(os.path.join(folder, name), "wb") as f:
        f.write(content)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def header(magic, version=None):
    h = magic.encode().ljust(16, b"\0")
    if version is not None:
        h = h[:15] + bytes([version])
    return h


def tf(value):
    text = b"%f" % value
    return bytes([len(text)]) + text


# Configuration files as the framework and the game write them.
settings = """[Options]
Key 0=1
[App Config]
Mouse Sensitivity=0.5
[Game Data]
Controller Dead Zone=0.15
[Display]
Window X=10
Window Y=-20
"""
user_data = """[Game Data]
Setup Done=true
High Score=1234567
High Score Easy=0
User Key=abcdef0123
User Name=Player One
Upload Scores=false
Music Enabled=TRUE
Game Mode=0
speed_multiplier=1.5
start_level=3
start_lives=5
leaderboard_submit_url=http://127.0.0.1:8765/scripts/leaderboards/update.php
"""
put("config", "settings.ini", settings)
put("config", "user_data.ini", user_data)
put("config", "edges.ini", "# comment\n[]\n=\nkey\n[a\nx = 1e40\ny = nan\nz = -0\nw =  12  \nv = FaLsE\n\xef\xbb\xbfk=v\r\n")
put("user_data", "user_data.ini", user_data)
put("user_data", "settings.ini", settings)
put("user_data", "junk_values.ini",
    "[Game Data]\nHigh Score=-1\nHigh Score Easy=99999999999999999999\nGame Mode=x\nspeed_multiplier=inf\n"
    "start_level=-2147483648\nstart_lives=2147483648\nUser Name=" + "n" * 300 + "\nleaderboard_retrieve_url=" +
    "u" * 1100 + "\n[App Config]\nMouse Sensitivity=1e30\n")
put("user_data", "achievements.ini",
    "[Achievements]\nentry_0_step=1\nentry_0_store_step=1\nentry_3_step=-7\nentry_5_store_step=2\n"
    "entry_7_step=2147483647\nentry_8_step=1\nentry_2_store_step=x\n")

# Sidecars.
put("bitmap_sidecar", "plain.ini", "filename = a.png\ntarget_width = 32\ntarget_height = 16\n")
put("bitmap_sidecar", "sections.ini", "[Bitmap]\nfilename = a.png\n[a]\ntarget_width = nan\ntarget_height = -5\n")
put("bitmap_sidecar", "animation.ini", "[Animation]\nfilename = a.png\ntarget_width = 1e39\n")
put("bitmap_sidecar", "missing.ini", "filename = nothing.png\n")
put("bitmap_sidecar", "self.ini", "filename = sidecar.ini\n")
put("sound_sidecar", "loop.ini", "[loop]\nstart = 0.5\nend = 2.25\ndisabled = false\n[settings]\ngain = 0.8\n")
put("sound_sidecar", "junk.ini", "[loop]\nstart = nan\nend = -inf\ndisabled = TRUE\n[settings]\ngain = 1e30\n")

# Font definitions: the game's own, naming the TrueType font beside them.
fonts = os.path.join(data, "fonts")
if os.path.isdir(fonts):
    for name in sorted(os.listdir(fonts)):
        if name.endswith(".ini"):
            put("font_definition", name, read(os.path.join(fonts, name)))
put("font_definition", "sections.ini",
    "[Font]\nfilename = Px_IBM_CGA.ttf\n[a]\noutline = 2\noutline_color = #ff00ff\nsize_multiplier = 3\nscale = 0.5\n")
put("font_definition", "junk.ini", "filename = Px_IBM_CGA.ttf\noutline = -1\noutline_color = #zz\nsize_multiplier = nan\n")
put("font_definition", "missing.ini", "filename = none.ttf\n")

# Controller bindings in "settings.ini".
put("controller", "bindings.ini",
    "[Controller]\nDevice Name=\n"
    "Binding 0 Type=0\nBinding 0 SubType=0\nBinding 0 Joystick=0\nBinding 0 Button=84\nBinding 0 Stick=0\n"
    "Binding 0 Axis=0\nBinding 0 Flags=0\n"
    "Binding 1 Type=2\nBinding 1 SubType=0\nBinding 1 Joystick=0\nBinding 1 Button=0\nBinding 1 Stick=0\n"
    "Binding 1 Axis=1\nBinding 1 Flags=10\nBinding 1 Min=-1.000000\nBinding 1 Mid=0.000000\nBinding 1 Max=1.000000\n"
    "Binding 2 Type=3\nBinding 2 SubType=0\nBinding 2 Joystick=0\nBinding 2 Button=1\nBinding 2 Stick=0\n"
    "Binding 2 Axis=0\nBinding 2 Flags=0\n"
    "Binding 3 Type=1\nBinding 3 SubType=0\nBinding 3 Joystick=3\nBinding 3 Button=7\nBinding 3 Stick=0\n"
    "Binding 3 Axis=0\nBinding 3 Flags=0\n")
put("controller", "hostile.ini",
    "[Controller]\nDevice Name=Pad\nBinding 0 Type=2\nBinding 0 SubType=0\nBinding 0 Joystick=99\n"
    "Binding 0 Button=-5\nBinding 0 Stick=-1\nBinding 0 Axis=4000\nBinding 0 Flags=-1\nBinding 0 Min=nan\n"
    "Binding 0 Mid=inf\nBinding 0 Max=1e40\n")

# The stream encodings: a selector byte, then the bytes.
put("stream", "floats", b"\x00" + tf(1.5) + tf(-2.25) + b"\x03abc" + tf(0.0))
put("stream", "strings", b"\x55" + struct.pack("<h", 5) + b"hello" + struct.pack("<h", -1) + struct.pack("<h", 0))
put("stream", "reader", b"\xff" + header("Q7F_TILEMAP", 0) + struct.pack("<ihB", 7, -3, 9) + b"x" * 16)
put("stream", "mixed", b"\xe4" + tf(3.0) + struct.pack("<h", 2) + b"ok" + tf(1e30) + header("Q7FV"))

# Replies of the leaderboard server.
put("q7net_reply", "board", "ok\r\n\r\n name: A\r\n score: 100\r\n extra: x\r\n\r\n name: B\r\n score: 90\r\n\r\n")
put("q7net_reply", "user_key", "ok\r\n\r\n user_key: 0123456789abcdef\r\n\r\n")
put("q7net_reply", "error", "Error: bad key")
put("q7net_reply", "ack", "ack")
put("q7net_reply", "hostile", "h\r\n\r\n:abc\r\n name:\r\n nocolon\r\n score: -99999999999\r\n\r\n\r\n a: 1\rjunk\r\n")

# Demo files without a header: a seed and ticks.
ticks = b"".join(bytes([1, i % 2]) + struct.pack("<hh", 10 * i - 300, 540 - 7 * i) for i in range(120))
put("demo", "demo", struct.pack("<I", 12345) + ticks + b"\x00")
put("demo", "cut_short", struct.pack("<I", 1) + bytes([1, 1]) + b"\x05")
put("demo", "no_end", struct.pack("<I", 0xFFFFFFFF) + bytes([1, 0]) + struct.pack("<hh", -32768, 32767))

# Demo files with a header: ticks with motion, keys and focus events.
def demo_event(kind, keycode, unichar=0, modifiers=0, repeat=0):
    return struct.pack("<BHiIB", kind, keycode, unichar, modifiers, repeat)
def demo_tick(touch, x, y, dx, dy, events):
    return bytes([1, touch]) + struct.pack("<hhhhB", x, y, dx, dy, len(events)) + b"".join(events)
head = b"MRBLDEMO" + struct.pack("<HI", 1, 2026)
keyed = b"".join(demo_tick(i % 2, 270, 220, 8 * i - 40, -3 * i, [demo_event(1 + i % 3, 59 if i % 5 == 0 else 84, 27, 0, i % 2)] if i % 4 == 0 else [])
                 for i in range(60))
put("demo", "keys_and_motion", head + keyed + demo_tick(0, 1, 1, 0, 0, [demo_event(4, 0), demo_event(5, 0)]) + b"\x00")
put("demo", "future", b"MRBLDEMO" + struct.pack("<HI", 9, 1) + demo_tick(0, 0, 0, 0, 0, []) + b"\x00")
put("demo", "too_many_events", head + bytes([1, 0]) + struct.pack("<hhhhB", 0, 0, 0, 0, 255) + demo_event(1, 1) * 4)
put("demo", "bad_event", head + demo_tick(0, 0, 0, 0, 0, [demo_event(9, 60000)]) + b"\x00")
# The second version adds what a controller gave: flags and the movement as floats.
def input_state(x, y, flags):
    return struct.pack("<BHffB", 6, flags, x, y, 0)
controlled = b"".join(demo_tick(0, 270, 220, 0, 0, [input_state(i / 30 - 1, 0.5, i % 16)]) for i in range(60))
put("demo", "controller", b"MRBLDEMO" + struct.pack("<HI", 2, 2026) + controlled + b"\x00")

# Binary formats: the walker example's data, made by the framework's savers.
for reader, name in [("animation", "walker.animation"), ("collision_map", "walker.collision"),
                     ("tilemap", "walker.tilemap"), ("tileset", "walker.tileset"), ("vector_font", "walker.vfont")]:
    path = os.path.join(walker, name)
    if os.path.exists(path):
        put(reader, name, read(path))


def vector_object(segments):
    body = struct.pack("<i", len(segments))
    for s in segments:
        body += b"".join(tf(v) for v in s[:6]) + bytes(s[6]) + tf(s[7])
    return header("Q7FV") + body


put("vector_object", "square", vector_object([(0, 0, 0, 1, 0, 0, (255, 0, 0, 255), 1.0),
                                               (1, 0, 0, 1, 1, 0, (0, 255, 0, 255), 2.0),
                                               (1, 1, 0, 0, 1, -1, (0, 0, 255, 128), 0.5)]))
put("vector_object", "empty", vector_object([]))
put("vector_object", "negative_count", header("Q7FV") + struct.pack("<i", -1))
put("vector_font", "one_character",
    header("Q7FVF") + b"\0" * 65 + b"\1" + vector_object([(0, 0, 0, 4, 8, 0, (1, 2, 3, 4), 1.0)]) + tf(5.0) +
    b"\0" * 190)

put("collision_object", "box", header("Q7F_COBJECT", 0) + tf(10) + tf(20) + tf(15) + tf(31) + struct.pack("<i", 3))
put("collision_object", "far", header("Q7F_COBJECT", 0) + tf(1e8) + tf(-1e8) + tf(5) + tf(7) + struct.pack("<i", 0))
put("collision_object", "other_version", header("Q7F_COBJECT", 1))
put("collision_map", "other_version", header("Q7F_CTILEMAP", 3))
put("tilemap", "one_cell", header("Q7F_TILEMAP", 0) + struct.pack("<hhhh", 1, 1, 1, -7) +
    b"".join(tf(v) for v in (0, 0, 0, 1, 1, 1)) + struct.pack("<ii", 2, 0))

# Embedded bitmaps: a length and a PNG, the project's own icons.
icons = os.path.join(data, "icons")
for size in (16, 22):
    path = os.path.join(icons, "marblo_%d.png" % size)
    if os.path.exists(path):
        png = read(path)
        put("embedded_bitmap", "icon_%d" % size, struct.pack("<i", len(png)) + png)
put("embedded_bitmap", "negative_length", struct.pack("<i", -4) + b"\x89PNG")
put("embedded_bitmap", "long_length", struct.pack("<i", 0x7FFFFFFF) + b"\x89PNG\r\n\x1a\n")
