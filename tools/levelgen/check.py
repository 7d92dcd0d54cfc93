#!/usr/bin/env python3
"""Checks the level scenes against the level table (assets/levels.yaml), and the table against
the difficulty curve's rules. Prints one line per problem and exits 1 if there is any.

    python3 tools/levelgen/check.py [--assets DIR]

A scene edited by hand, a table changed without running generate.py, or a level that breaks
the curve (a distance out of range, a wind that falls where the curve rises) is caught here.
"""
import argparse
import math
import os
import sys

import yaml

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PLACES = ["meadow", "forest", "lake", "castle", "cliff", "winter", "dusk"]
MOTIONS = {"slide", "bob", "swing"}
SCENE_LIMIT = 150 * 1024
TOL = 1e-3

# The curve: the first place teaches (from 10 m), the rest run from 20 m to 60 m.
FIRST_DISTANCE = (10, 35)
DISTANCE = (20, 60)
FACE = (0.6, 1.6)
ARROWS = (3, 5)
GRAVITY = (-20, -3)
WIND_MAX = 200
WINDY_PLACES = {"cliff"}


def close(a, b, tol=TOL):
    return abs(float(a) - float(b)) <= tol


def walk(objects, parent=""):
    """Every object of a scene tree with its path."""
    for o in objects or []:
        name = o.get("name") or o.get("prefab", "GameObject").split("/")[-1]
        path = f"{parent}/{name}" if parent else name
        yield path, o
        yield from walk(o.get("children"), path)


def position_of(obj):
    return (obj.get("transform") or {}).get("position", [0, 0, 0])


def scale_of(obj):
    s = (obj.get("transform") or {}).get("scale", 1)
    return s[0] if isinstance(s, list) else s


def check_table(levels, problems):
    if [L.get("level") for L in levels] != list(range(1, 71)):
        problems.append("levels.yaml: the table must list levels 1-70 in order")
        return
    for L in levels:
        n = L["level"]
        where = f"levels.yaml: level {n}"
        place = PLACES[(n - 1) // 10]
        if L.get("place") != place:
            problems.append(f"{where}: place is {L.get('place')!r}, GameScene{(n + 9) // 10} is {place!r}")
        t = L.get("target") or {}
        lo, hi = FIRST_DISTANCE if n <= 10 else DISTANCE
        if not lo <= t.get("z", -1) <= hi:
            problems.append(f"{where}: distance {t.get('z')} m is outside {lo}-{hi} m")
        if not FACE[0] <= t.get("face", 0) <= FACE[1]:
            problems.append(f"{where}: face {t.get('face')} is outside {FACE[0]}-{FACE[1]}")
        if not ARROWS[0] <= L.get("arrows", 0) <= ARROWS[1]:
            problems.append(f"{where}: {L.get('arrows')} arrows (the HUD shows {ARROWS[0]}-{ARROWS[1]})")
        if not 0 <= L.get("wind", -1) <= WIND_MAX:
            problems.append(f"{where}: wind {L.get('wind')} is outside 0-{WIND_MAX} (its side is rolled)")
        if not GRAVITY[0] <= L.get("gravity", 0) <= GRAVITY[1]:
            problems.append(f"{where}: gravity {L.get('gravity')} is outside {GRAVITY[0]}-{GRAVITY[1]}")
        g = L.get("gravity", -9.8)
        weather = str(L.get("weather", "")).upper()
        # The weather line is how a player learns of a changed gravity.
        if g < -12 and "HEAVY" not in weather:
            problems.append(f"{where}: gravity {g} but the weather {weather!r} does not say HEAVY")
        if g > -8 and not ("THIN" in weather or "LIGHT" in weather):
            problems.append(f"{where}: gravity {g} but the weather {weather!r} does not say THIN or LIGHT")
        m = L.get("motion")
        if m is not None:
            if m.get("kind") not in MOTIONS:
                problems.append(f"{where}: motion {m.get('kind')!r} is none of {sorted(MOTIONS)}")
            if not m.get("period", 0) > 0 or not m.get("amplitude", 0) > 0:
                problems.append(f"{where}: a motion needs a period and an amplitude above 0")
            if m.get("kind") == "swing" and not m.get("rope", 0) > 0:
                problems.append(f"{where}: a swing needs a rope length")
        if not str(L.get("challenge", "")).strip():
            problems.append(f"{where}: no challenge written")
    # The curve rises from place to place: distance and wind on average, the face shrinks.
    def mean(key, place):
        vals = [key(L) for L in levels[10 * place:10 * place + 10]]
        return sum(vals) / len(vals)
    # The cliff is the windy place: the places after it are compared with the one before it.
    for label, key, rising in (("distance", lambda L: L["target"]["z"], True),
                               ("wind", lambda L: L["wind"], True),
                               ("face", lambda L: L["target"]["face"], False)):
        for p in range(1, 7):
            q = p - 1
            if label == "wind" and PLACES[q] in WINDY_PLACES:
                q -= 1
            a, b = mean(key, q), mean(key, p)
            if (b < a) if rising else (b > a):
                problems.append(f"levels.yaml: the mean {label} of {PLACES[p]} ({b:.2f}) "
                                f"{'falls below' if rising else 'rises above'} {PLACES[q]}'s ({a:.2f})")


def check_clip(L, clip_file, problems, where):
    try:
        with open(clip_file) as f:
            clip = yaml.safe_load(f)
    except OSError:
        problems.append(f"{where}: its clip {os.path.basename(clip_file)} is missing")
        return
    m = L["motion"]
    if clip.get("wrap") != "pingPong" or not close(clip.get("length", 0), m["period"] / 2):
        problems.append(f"{where}: the clip's cycle is not {m['period']} s (a ping-pong of "
                        f"{m['period'] / 2} s)")
    own = [c for c in clip.get("curves", []) if not c.get("path")]
    def values(prop, i):
        for c in own:
            if c.get("property") == prop:
                return [k[1][i] for k in c.get("keys", [])]
        return []
    amp = float(m["amplitude"])
    if m["kind"] == "slide":
        got = values("localPosition", 0)
    elif m["kind"] == "bob":
        got = values("localPosition", 1)
    else:
        got = values("localEulerAngles", 2)
    if not got or not close(max(got), amp, 0.01) or not close(min(got), -amp, 0.01):
        problems.append(f"{where}: the clip does not {m['kind']} by {amp}")
    if m["kind"] == "swing":
        xs, ys = values("localPosition", 0), values("localPosition", 1)
        if not xs or not close(math.hypot(xs[0], ys[0]), m["rope"], 0.01):
            problems.append(f"{where}: the swing's rope is not {m['rope']} m")


def check_level(L, level_obj, assets, problems, scene):
    n = L["level"]
    where = f"{scene}: Level{n}"
    data = (level_obj.get("components") or {}).get("LevelData") or {}
    expect = {"numberOfArrows": L["arrows"], "windSpeed": L["wind"],
              "weatherCondition": L["weather"], "gravity": L["gravity"], "useTimer": L["timer"]}
    for field, want in expect.items():
        got = data.get(field, {"numberOfArrows": 3, "windSpeed": 0, "weatherCondition": "CLEAR",
                               "gravity": -9.8, "useTimer": False}[field])
        same = got == want if isinstance(want, (bool, str)) else close(got, want)
        if not same:
            problems.append(f"{where}: LevelData.{field} is {got!r}, the table says {want!r}")
    mains = [(p, o) for p, o in walk(level_obj.get("children"))
             if "TargetRange" in (o.get("components") or {})]
    if len(mains) != 1:
        problems.append(f"{where}: {len(mains)} main targets (TargetRange), not 1")
        return
    path, main = mains[0]
    t = L["target"]
    parents = [o for p, o in walk(level_obj.get("children")) if path.startswith(p + "/")]
    m = L.get("motion")
    anim = (main.get("components") or {}).get("Animation")
    if m is None:
        pos = position_of(main)
        if anim:
            problems.append(f"{where}: the main target moves, the table says it stands still")
    else:
        pos = list(position_of(parents[-1])) if parents else [0, 0, 0]
        if m["kind"] == "swing":
            pos[1] -= m["rope"]
        if not anim:
            problems.append(f"{where}: the main target stands still, the table says it should {m['kind']}")
        else:
            check_clip(L, os.path.join(assets, anim.get("clip", "")), problems, where)
    for axis, i in (("x", 0), ("y", 1), ("z", 2)):
        if not close(pos[i], t[axis]):
            problems.append(f"{where}: the main target's {axis} is {pos[i]}, the table says {t[axis]}")
    if not close(scale_of(main), t["face"]):
        problems.append(f"{where}: the face scale is {scale_of(main)}, the table says {t['face']}")
    objs = [o for _, o in walk(level_obj.get("children"))]
    loose = [o for o in objs if o.get("prefab") == "Gameplay/PhysicTarget"]
    if "physic" in L:
        if len(loose) != 1 or not all(close(a, b) for a, b in zip(position_of(loose[0]), L["physic"])):
            problems.append(f"{where}: no loose board at {L['physic']}")
    elif loose:
        problems.append(f"{where}: a loose board the table does not give")
    for p in L.get("props", []):
        if not any(o.get("prefab") == p["prefab"] and
                   all(close(a, b) for a, b in zip(position_of(o), p["at"])) for o in objs):
            problems.append(f"{where}: no {p['prefab']} at {p['at']}")


def check(assets):
    problems = []
    try:
        with open(os.path.join(assets, "levels.yaml")) as f:
            levels = yaml.safe_load(f)["levels"]
    except (OSError, KeyError, TypeError, yaml.YAMLError) as e:
        return [f"levels.yaml: cannot be read ({e})"]
    check_table(levels, problems)
    if len(levels) != 70:
        return problems
    # A clip left from a level that no longer moves would be dead weight in the game's files.
    moving = {f"Level{L['level']}.yaml" for L in levels if L.get("motion")}
    clips = os.path.join(assets, "anim", "levels")
    for name in sorted(os.listdir(clips)) if os.path.isdir(clips) else []:
        if name not in moving:
            problems.append(f"anim/levels/{name}: no moving level uses it")
    with open(os.path.join(assets, "prefabs", "Gameplay", "Hud.yaml")) as f:
        hud = yaml.safe_load(f)
    slots = [c for c in hud.get("children", []) if c.get("name", "").startswith("Score")
             and c.get("name", "").endswith("Text")]
    for k in range(7):
        scene = f"GameScene{k + 1}"
        path = os.path.join(assets, "scenes", scene + ".yaml")
        try:
            size = os.path.getsize(path)
            with open(path) as f:
                doc = yaml.safe_load(f)
        except (OSError, yaml.YAMLError) as e:
            problems.append(f"{scene}: cannot be read ({e})")
            continue
        if size > SCENE_LIMIT:
            problems.append(f"{scene}: {size} bytes, over {SCENE_LIMIT}")
        roots = {o.get("name") or o.get("prefab", "").split("/")[-1]: o for o in doc.get("objects", [])}
        ctrl = ((roots.get("GameController") or {}).get("components") or {}).get("GameController") or {}
        want_refs = [{"ref": f"Level{10 * k + i}"} for i in range(1, 11)]
        if ctrl.get("levelData") != want_refs:
            problems.append(f"{scene}: GameController.levelData is not Level{10 * k + 1} ... Level{10 * k + 10} in order")
        prefabs = {o.get("prefab") for o in doc.get("objects", [])}
        for piece in ("Level/LevelScreen", "Level/ResultsDialog", "Gameplay/Hud"):
            if piece not in prefabs:
                problems.append(f"{scene}: no {piece} (every level scene carries the level screen)")
        if "RenderEnvironment" not in ((roots.get("Environment") or {}).get("components") or {}):
            problems.append(f"{scene}: no Environment with its own sky, fog and ambient light")
        for L in levels[10 * k:10 * k + 10]:
            obj = roots.get(f"Level{L['level']}")
            if obj is None:
                problems.append(f"{scene}: no Level{L['level']}")
                continue
            check_level(L, obj, assets, problems, scene)
            if L["arrows"] > len(slots):
                problems.append(f"{scene}: Level{L['level']} gives {L['arrows']} arrows, the HUD shows {len(slots)} scores")
    return problems


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--assets", default=os.path.join(ROOT, "assets"))
    args = ap.parse_args()
    problems = check(args.assets)
    for p in problems:
        print(p)
    print(f"levels check: {len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
