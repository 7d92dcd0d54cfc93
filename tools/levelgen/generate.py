#!/usr/bin/env python3
"""Writes the seven level scenes (assets/scenes/GameScene1.yaml ... GameScene7.yaml) and the
clips of their moving targets (assets/anim/levels/) from the level table assets/levels.yaml.

Every scene has the same frame (the controller, the aiming camera and bow, the sun and the
sky, the HUD, wind, joystick and sounds); each place (tools/levelgen/places/) adds its ground,
its scenery and the look of its sky. Run it again after changing the table or a place:

    python3 tools/levelgen/generate.py
"""
import importlib
import math
import os
import sys

import yaml

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
from level_screen import level_screen_objects  # noqa: E402

# Place modules in scene order: GameScene1 is the first, and so on.
PLACES = ["meadow", "forest", "lake", "castle", "cliff", "winter", "dusk"]


def load_table(path=None):
    with open(path or os.path.join(ROOT, "assets", "levels.yaml")) as f:
        return yaml.safe_load(f)["levels"]


def place_module(name):
    return importlib.import_module("places." + name)


def num(v):
    """A number as the scenes write it: whole numbers without a point, others short."""
    if isinstance(v, bool):
        return "true" if v else "false"
    if float(v) == int(v) and not isinstance(v, float):
        return str(int(v))
    return f"{round(float(v), 4):g}"


def vec(values):
    return "[" + ", ".join(num(v) for v in values) + "]"


def transform(position=None, rotation=None, scale=None):
    parts = []
    if position is not None:
        parts.append(f"position: {vec(position)}")
    if rotation is not None:
        parts.append(f"rotation: {vec(rotation)}")
    if scale is not None:
        parts.append(f"scale: {vec(scale) if isinstance(scale, (list, tuple)) else num(scale)}")
    return "{" + ", ".join(parts) + "}"


def indent(text, spaces):
    pad = " " * spaces
    return "\n".join(pad + line if line else line for line in text.splitlines())


def prefab(name, prefab_name, position, rotation=None, scale=None, extra=""):
    out = f"- prefab: {prefab_name}\n  name: {name}\n  transform: {transform(position, rotation, scale)}"
    return out + ("\n" + extra if extra else "")


def box(name, position, scale, material, rotation=None, collider=False, tag=None, shadows=True):
    comps = ["MeshFilter: {mesh: builtin/box}",
             f"MeshRenderer: {{material: {material}{'' if shadows else ', castShadows: false'}}}"]
    if collider:
        comps.append("BoxCollider: {}")
    out = f"- name: {name}\n"
    if tag:
        out += f"  tag: {tag}\n"
    out += f"  transform: {transform(position, rotation, scale)}\n  components:\n"
    return out + "\n".join("    " + c for c in comps)


def mesh(name, mesh_name, position, scale, material, rotation=None, shadows=True):
    return (f"- name: {name}\n  transform: {transform(position, rotation, scale)}\n  components:\n"
            f"    MeshFilter: {{mesh: {mesh_name}}}\n"
            f"    MeshRenderer: {{material: {material}{'' if shadows else ', castShadows: false'}}}")


# ---- moving targets ----

def clip_path(level):
    return f"anim/levels/Level{level}.yaml"


def motion_clip(L, hang):
    """The clip of a moving main target: it moves the stand inside its track (the track sits
    at the rest point for a slide or a bob, at the rope's pivot for a swing) and, for a hanging
    target, keeps the rope reaching up to the beam."""
    m = L["motion"]
    kind, amp, period = m["kind"], float(m["amplitude"]), float(m["period"])
    half = period / 2
    s = float(L["target"]["face"])
    curves = []
    if kind == "slide":
        curves.append(("", "localPosition", "smooth", [(0, [-amp, 0, 0]), (half, [amp, 0, 0])]))
    elif kind == "bob":
        curves.append(("", "localPosition", "smooth", [(0, [0, -amp, 0]), (half, [0, amp, 0])]))
        if hang == "rope":
            # The rope runs from the face's top (local y 1) up to the beam, beam_height(L)
            # metres above the rest point.
            keys_p, keys_s = [], []
            for t, dy in ((0, -amp), (half, amp)):
                length = max(0.05, (beam_height(L) - dy) / s - 1)
                keys_p.append((t, [0, 1 + length / 2, 0.12]))
                keys_s.append((t, [0.05, length, 0.05]))
            curves.append(("Rope", "localPosition", "smooth", keys_p))
            curves.append(("Rope", "localScale", "smooth", keys_s))
    elif kind == "swing":
        rope = float(m["rope"])
        keys_p, keys_r = [], []
        n = 12
        for i in range(n + 1):
            u = i / n
            theta = amp * math.sin(math.pi * (u - 0.5))
            r = math.radians(theta)
            keys_p.append((u * half, [rope * math.sin(r), -rope * math.cos(r), 0]))
            keys_r.append((u * half, [0, 0, theta]))
        curves.append(("", "localPosition", "linear", keys_p))
        curves.append(("", "localEulerAngles", "linear", keys_r))
    else:
        raise ValueError(f"level {L['level']}: unknown motion {kind!r}")
    out = [f"# Generated by tools/levelgen/generate.py: level {L['level']}'s {kind}.",
           f"name: Level{L['level']}", "wrap: pingPong", f"length: {num(half)}", "curves:"]
    for path, prop, interp, keys in curves:
        ks = ", ".join(f"[{num(t)}, {vec(v)}]" for t, v in keys)
        head = f"  - {{path: {path}, " if path else "  - {"
        out.append(f"{head}property: {prop}, interpolation: {interp}, keys: [{ks}]}}")
    return "\n".join(out) + "\n"


LEGS = ["Leg Left", "Leg Right", "Leg Back"]


def beam_height(L):
    """How far above a bobbing target's rest point the beam it hangs from runs."""
    return float(L["motion"]["amplitude"]) + 1.6 * float(L["target"]["face"]) + 0.4


def hanging_frame(x, top, z, half_width, material="materials/wood.yaml"):
    """Two posts and a beam over a hanging target (tag PropTarget: arrows stick, no score)."""
    posts = []
    for i, dx in enumerate((-half_width, half_width)):
        posts.append(box(f"Post{i + 1}", [x + dx, top / 2, z + 0.3], [0.18, top, 0.18], material,
                         collider=True, tag="PropTarget"))
    posts.append(box("Beam", [x, top, z + 0.3], [2 * half_width + 0.4, 0.2, 0.22], material,
                     collider=True, tag="PropTarget"))
    return "\n".join(posts)


def main_target(L, place):
    """The main target of a level: the stand (named MainTarget, with TargetRange) and what it
    hangs from or slides on."""
    t = L["target"]
    x, y, z, s = float(t["x"]), float(t["y"]), float(t["z"]), float(t["face"])
    m = L.get("motion")
    comps = "TargetRange: {}"
    if not m:
        return prefab("MainTarget", "Gameplay/TargetStand", [x, y, z], scale=s,
                      extra="  components:\n    " + comps)
    comps += f"\n    Animation: {{clip: {clip_path(L['level'])}}}"
    kind = m["kind"]
    hang = None
    overrides = ""
    children = ""
    frame = ""
    if kind in ("bob", "swing"):
        hang = getattr(place, "BOB_STYLE", "rope") if kind == "bob" else "rope"
        overrides = "  overrides:\n" + "\n".join(f"    {leg}: {{active: false}}" for leg in LEGS)
    if kind == "slide":
        track_pos = [x, y, z]
        # The rail the stand runs along.
        frame = box("Rail", [x, 0.08, z + 0.45], [2 * float(m["amplitude"]) + 2.5, 0.12, 0.3],
                    "materials/wood.yaml", collider=False)
    elif kind == "bob":
        track_pos = [x, y, z]
        amp = float(m["amplitude"])
        if hang == "float":
            # The float rides with the target (the clip moves the whole stand), sitting in the
            # water at rest and never under it.
            depth = y - (0.12 + 0.5 * amp)
            children = ("  children:\n" + indent(mesh("Float", "builtin/cylinder",
                        [0, -depth / s, 0.1], [1.2, 0.18 / s, 0.9],
                        "materials/places/red_paint.yaml"), 4) + "\n" + indent(
                        box("Mast", [0, -depth / s / 2 - 0.5, 0.12],
                            [0.08, depth / s - 1, 0.08], "materials/wood.yaml"), 4))
        else:
            frame = hanging_frame(x, y + beam_height(L), z, s + 1.2)
            children = "  children:\n" + indent(box("Rope", [0, 1.5, 0.12], [0.05, 1, 0.05],
                                                    "materials/places/rope.yaml"), 4)
    else:  # swing
        rope = float(m["rope"])
        track_pos = [x, y + rope, z]
        reach = rope * math.sin(math.radians(float(m["amplitude"]))) + s
        frame = hanging_frame(x, y + rope, z, reach + 0.8)
        length = rope / s - 1
        children = "  children:\n" + indent(box("Rope", [0, 1 + length / 2, 0.12],
                                                [0.05, length, 0.05],
                                                "materials/places/rope.yaml"), 4)
    stand = prefab("MainTarget", "Gameplay/TargetStand", None, scale=s,
                   extra="  components:\n    " + comps + ("\n" + overrides if overrides else "")
                   + ("\n" + children if children else ""))
    track = f"- name: Track\n  transform: {transform(track_pos)}\n  children:\n" + indent(stand, 4)
    clip = motion_clip(L, hang)
    return track + ("\n" + frame if frame else ""), clip


def level_object(L, place):
    n = L["level"]
    target = main_target(L, place)
    clip = None
    if isinstance(target, tuple):
        target, clip = target
    parts = [target]
    for i, p in enumerate(L.get("props", [])):
        rot = [0, p["rot"], 0] if "rot" in p else None
        parts.append(prefab(f"Prop{i + 1}", p["prefab"], p["at"], rot, p.get("scale")))
    if hasattr(place, "target_extras"):
        parts.append(place.target_extras(L))
    if "physic" in L:
        parts.append(prefab("Loose", "Gameplay/PhysicTarget", L["physic"], [0, 10, 0]))
    text = f"""- name: Level{n}
  active: false
  components:
    LevelData:
      numberOfArrows: {L['arrows']}
      windSpeed: {num(L['wind'])}
      weatherCondition: "{L['weather']}"
      gravity: {num(L['gravity'])}
      useTimer: {'true' if L['timer'] else 'false'}
  children:
{indent(chr(10).join(parts), 4)}"""
    return text, clip


# ---- the frame every scene shares ----

def environment(env):
    fields = ", ".join(f"{k}: {vec(v) if isinstance(v, (list, tuple)) else num(v)}"
                       for k, v in env.items())
    return f"- name: Environment\n  components:\n    RenderEnvironment: {{{fields}}}"


def sun(s):
    light = ", ".join(f"{k}: {vec(v) if isinstance(v, (list, tuple)) else v}"
                      for k, v in s["light"].items())
    return f"- name: Sun\n  transform: {{rotation: {vec(s['rotation'])}}}\n  components:\n    Light: {{{light}}}"


def scene_text(scene_number, place, levels):
    """The scene's text and the clips of its moving targets as (level, clip) pairs."""
    refs = ", ".join(f"{{ref: Level{L['level']}}}" for L in levels)
    first, last = levels[0]["level"], levels[-1]["level"]
    level_texts, clips = [], []
    for L in levels:
        text, clip = level_object(L, place)
        level_texts.append(indent(text, 2))
        if clip:
            clips.append((L["level"], clip))
    return f"""# Generated by tools/levelgen/generate.py from assets/levels.yaml and
# tools/levelgen/places/{place.__name__.split('.')[-1]}.py; edit those and run it again.
# {place.TITLE}: levels {first}-{last}. The level screen starts the level by raising
# GameInitialize once every awaited object has started.
objects:
  - name: GameController
    components:
      GameController:
        aimCam: {{ref: AimCamera}}
        levelData: [{refs}]
        drawBowSound: sounds/bow_draw.wav
        releaseBowSound: sounds/bow_release.wav
        startLevelSound: sounds/pop.wav
        arrowFiringSound: sounds/arrow_whoosh.wav
        waveMessageObject: {{ref: Hud/WaveMessage}}

  - prefab: Gameplay/AimCamera
    transform: {{position: {vec(getattr(place, 'CAMERA', [0, 2, 0]))}}}
  - prefab: Gameplay/Bow
    transform: {{position: {vec([a + b for a, b in zip(getattr(place, 'CAMERA', [0, 2, 0]), [0.24, -0.24, 0.72])])}, scale: 0.4}}

{indent(environment(place.ENVIRONMENT), 2)}
{indent(sun(place.SUN), 2)}
{indent(place.ground(), 2)}
{indent(place.scenery(), 2)}

{chr(10).join(level_texts)}

  - prefab: Gameplay/LevelNumber
  - prefab: Gameplay/Hud
  - prefab: Gameplay/WindEffects
  - prefab: Gameplay/Joystick
  - prefab: SoundFxManager
{level_screen_objects()}""", clips


def generate(table=None, out_root=None):
    table = table or load_table()
    out_root = out_root or os.path.join(ROOT, "assets")
    written = []
    os.makedirs(os.path.join(out_root, "anim", "levels"), exist_ok=True)
    for i, name in enumerate(PLACES):
        place = place_module(name)
        levels = [L for L in table if L["place"] == name]
        if [L["level"] for L in levels] != list(range(10 * i + 1, 10 * i + 11)):
            raise SystemExit(f"{name}: the table must give levels {10 * i + 1}-{10 * i + 10} in order")
        path = os.path.join(out_root, "scenes", f"GameScene{i + 1}.yaml")
        text, clips = scene_text(i + 1, place, levels)
        with open(path, "w") as f:
            f.write(text)
        written.append(path)
        for level, clip in clips:
            cpath = os.path.join(out_root, clip_path(level))
            with open(cpath, "w") as f:
                f.write(clip)
            written.append(cpath)
    return written


if __name__ == "__main__":
    for p in generate():
        print(os.path.relpath(p, ROOT))
