#!/usr/bin/env python3
"""Writes the target gallery's scenes (assets/scenes/Title.yaml, LevelSelect.yaml, Stats.yaml
and Stage_01.yaml .. Stage_15.yaml) from the building blocks below. The scenes are committed;
run this again after changing a block:  tools/gallerygen/make_scenes.py"""

import os

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCENES = os.path.join(ROOT, "assets", "scenes")
M = "materials/gallery/"


def fmt(v):
    return "[" + ", ".join(f"{x:g}" for x in v) + "]"


def part(name, mesh, material, pos=(0, 0, 0), rot=None, scale=None, extra="", indent=2, shadows=True,
         tag=None, layer=None, components=""):
    pad = " " * indent
    t = f"position: {fmt(pos)}"
    if rot:
        t += f", rotation: {fmt(rot)}"
    if scale is not None:
        t += f", scale: {fmt(scale) if isinstance(scale, (list, tuple)) else scale}"
    out = f"{pad}- name: {name}\n"
    if tag:
        out += f"{pad}  tag: {tag}\n"
    if layer:
        out += f"{pad}  layer: {layer}\n"
    out += f"{pad}  transform: {{{t}}}\n{pad}  components:\n"
    if mesh:
        out += f"{pad}    MeshFilter: {{mesh: {mesh}}}\n"
        sh = "" if shadows else ", castShadows: false"
        out += f"{pad}    MeshRenderer: {{material: {M}{material}.yaml{sh}}}\n"
    if components:
        out += pad + "    " + components.replace("\n", "\n" + pad + "    ").rstrip() + "\n"
    out += extra
    return out


def comp(text):
    # Components given as lines "Type: {...}" joined.
    return text


def box(name, material, pos, scale, rot=None, collider=True, tag=None, trigger=False):
    c = ""
    if collider:
        c = f"BoxCollider: {{isTrigger: {str(trigger).lower()}}}" if trigger else "BoxCollider: {}"
    return part(name, "builtin/box", material, pos, rot, scale, tag=tag, components=c)


def sun(rot=(48, 30, 0), color=(1, 0.96, 0.88), intensity=1.1):
    return (f"  - name: Sun\n    transform: {{rotation: {fmt(rot)}}}\n    components:\n"
            f"      Light: {{intensity: {intensity}, color: {fmt(color + (1,))}, shadows: Soft, shadowStrength: 0.6}}\n")


def ground(material="meadow", y=0, size=(120, 120), center_z=30):
    # The plane is 10 x 10; its collider is a slab just below the surface. Arrows stick in it.
    return (f"  - name: Ground\n    transform: {{position: [0, {y:g}, {center_z:g}], scale: [{size[0]/10:g}, 1, {size[1]/10:g}]}}\n"
            f"    components:\n      MeshFilter: {{mesh: builtin/plane}}\n"
            f"      MeshRenderer: {{material: {M}{material}.yaml, castShadows: false}}\n"
            f"      BoxCollider: {{size: [10, 1, 10], center: [0, -0.5, 0]}}\n")


def water(z0=-3, z1=14, width=60, y=0, floor=-3):
    # A surface with a trigger tagged Water (a miss), and a bed below it.
    depth = z1 - z0
    cz = (z0 + z1) / 2
    return (f"  - name: Water\n    tag: Water\n    transform: {{position: [0, {y:g}, {cz:g}], scale: [{width/10:g}, 1, {depth/10:g}]}}\n"
            f"    components:\n      MeshFilter: {{mesh: builtin/plane}}\n"
            f"      MeshRenderer: {{material: {M}water.yaml, castShadows: false}}\n"
            f"      BoxCollider: {{isTrigger: true, size: [10, 1, 10], center: [0, -0.5, 0]}}\n"
            f"      ScrollWater: {{}}\n"
            f"  - name: Pond Bed\n    transform: {{position: [0, {floor:g}, {cz:g}], scale: [{width/10:g}, 1, {depth/10:g}]}}\n"
            f"    components:\n      MeshFilter: {{mesh: builtin/plane}}\n"
            f"      MeshRenderer: {{material: {M}mud.yaml, castShadows: false}}\n"
            f"      BoxCollider: {{size: [10, 1, 10], center: [0, -0.5, 0]}}\n")


def kill_volume():
    # Far behind and below everything: an arrow that gets there missed.
    return ("  - name: Kill Volume Back\n    tag: DeleteAll\n    transform: {position: [0, 10, 70]}\n"
            "    components:\n      BoxCollider: {isTrigger: true, size: [200, 80, 4]}\n      DeleteAll: {}\n"
            "  - name: Kill Volume Below\n    tag: DeleteAll\n    transform: {position: [0, -12, 20]}\n"
            "    components:\n      BoxCollider: {isTrigger: true, size: [200, 4, 200]}\n      DeleteAll: {}\n")


def spawn_points(points, rot=None):
    out = ""
    for i, p in enumerate(points):
        r = f", rotation: {fmt(rot)}" if rot else ""
        out += f"  - name: Spawn Point {i + 1}\n    tag: SpawnPoint\n    transform: {{position: {fmt(p)}{r}}}\n"
    return out


def tree(name, x, z, h=3.2, r=1.6, foliage=True):
    trunk = part(f"{name} Trunk", "builtin/cylinder", "bark", (x, h / 2, z), scale=(0.35, h / 2, 0.35),
                 components="CapsuleCollider: {radius: 0.5, height: 2}")
    canopy = part(f"{name} Canopy", "builtin/sphere", "leaves", (x, h + r * 0.6, z), scale=(r * 2, r * 1.7, r * 2),
                  tag="Foliage" if foliage else None,
                  components="SphereCollider: {isTrigger: true, radius: 0.5}" if foliage else "")
    return trunk + canopy


def fence(z, x0=-9, x1=9, y=0):
    out = ""
    x = x0
    i = 0
    while x <= x1:
        out += part(f"Fence Post {z:g} {i}", "builtin/box", "paint_white", (x, y + 0.45, z), scale=(0.12, 0.9, 0.12))
        x += 1.5
        i += 1
    out += part(f"Fence Rail {z:g} A", "builtin/box", "paint_white", ((x0 + x1) / 2, y + 0.7, z), scale=(x1 - x0, 0.08, 0.05))
    out += part(f"Fence Rail {z:g} B", "builtin/box", "paint_white", ((x0 + x1) / 2, y + 0.35, z), scale=(x1 - x0, 0.08, 0.05))
    return out


def hay(x, z, y=0):
    return box(f"Hay Bale {x:g} {z:g}", "straw", (x, y + 0.45, z), (1.4, 0.9, 0.9))


def hills():
    return ("  - name: Hills\n    transform: {position: [0, -0.4, 60]}\n    components:\n"
            "      MeshFilter: {mesh: builtin/terrain}\n"
            f"      MeshRenderer: {{material: {M}meadow.yaml, castShadows: false}}\n")


def windmill(x, z):
    out = part("Mill Tower", "builtin/cylinder", "paint_white", (x, 3, z), scale=(2.2, 3, 2.2),
               components="CapsuleCollider: {radius: 0.5, height: 2}")
    out += part("Mill Roof", "builtin/cone", "banner", (x, 6.6, z), scale=(2.8, 1.6, 2.8))
    out += (f"  - name: Mill Sails\n    transform: {{position: [{x:g}, 5.2, {z - 1.3:g}]}}\n"
            "    components:\n      Windmill: {}\n    children:\n")
    for i, a in enumerate((0, 90)):
        out += part(f"Sail {i}", "builtin/box", "canvas", (0, 0, 0), rot=(0, 0, a), scale=(0.6, 7, 0.05), indent=6)
    return out


def stall(x, z, name):
    out = box(f"{name} Counter", "planks", (x, 0.5, z), (2.2, 1.0, 0.8))
    out += part(f"{name} Awning", "builtin/box", "canvas", (x, 2.6, z + 0.1), rot=(-18, 0, 0), scale=(2.6, 0.08, 1.4))
    for dx in (-1.05, 1.05):
        out += part(f"{name} Pole {dx:g}", "builtin/cylinder", "paint_white", (x + dx, 1.3, z - 0.3), scale=(0.08, 1.3, 0.08))
    out += part(f"{name} Pump", "builtin/cylinder", "paint_blue", (x, 1.2, z - 0.1), scale=(0.18, 0.2, 0.18))
    return out


def lighting(top, horizon, ground, amb_sky, amb_ground, intensity, fog=None):
    f = f", fog: true, fogColor: {fmt(fog[0])}, fogDensity: {fog[1]:g}" if fog else ""
    return (f"  - name: Lighting\n    components:\n      StageLighting: {{skyTopColor: {fmt(top)}, "
            f"skyHorizonColor: {fmt(horizon)}, skyGroundColor: {fmt(ground)}, ambientSkyColor: {fmt(amb_sky)}, "
            f"ambientGroundColor: {fmt(amb_ground)}, ambientIntensity: {intensity:g}{f}}}\n")


NIGHT = ((0.02, 0.03, 0.1), (0.1, 0.12, 0.25), (0.05, 0.05, 0.07), (0.25, 0.3, 0.5), (0.12, 0.1, 0.1), 0.6)
DUSK = ((0.2, 0.25, 0.55), (1.0, 0.62, 0.38), (0.3, 0.25, 0.25), (0.7, 0.55, 0.55), (0.35, 0.25, 0.2), 0.85,
        ((0.9, 0.6, 0.45), 0.006))


def header(text):
    return "# " + "\n# ".join(text.strip().splitlines()) + "\n"


# ---- Stage places ----

def barn(night=False):
    light = sun((55, 20, 0), (0.75, 0.8, 1.0) if night else (1, 0.92, 0.8), 0.55 if night else 1.0)
    out = light + (lighting(*NIGHT) if night else "")
    out += ground("floor", 0, (40, 40), 8)
    out += box("Back Wall", "barn_wall", (0, 4, 12), (26, 8, 0.4))
    out += box("Left Wall", "barn_wall", (-10, 4, 4), (0.4, 8, 30))
    out += box("Right Wall", "barn_wall", (10, 4, 4), (0.4, 8, 30))
    for i, z in enumerate((1, 5, 9)):
        out += part(f"Beam {i}", "builtin/box", "planks", (0, 6.5, z), scale=(20, 0.35, 0.35))
    for side in (-1, 1):
        out += part(f"Roof {'Left' if side < 0 else 'Right'}", "builtin/box", "barn_wall", (side * 5, 8.6, 4),
                    rot=(0, 0, -side * 24), scale=(11.5, 0.3, 30))
    for x, z in ((-7.5, 2), (-7.5, 3), (-6.8, 2.5), (7.4, 6), (7.4, 7.2), (6.6, 6.5)):
        out += hay(x, z)
    out += hay(-7.2, 2.5, 0.9)
    # Windows in the back wall, light at night too (a lamp inside, the moon outside).
    for i, x in enumerate((-5.5, 5.5)):
        out += part(f"Window {i}", "builtin/quad", "night_window" if night else "window", (x, 4.6, 11.75), scale=(2.2, 1.6, 1))
        out += part(f"Window {i} Bar", "builtin/box", "planks", (x, 4.6, 11.7), scale=(0.12, 1.7, 0.05))
        out += part(f"Window {i} Rail", "builtin/box", "planks", (x, 4.6, 11.7), scale=(2.3, 0.12, 0.05))
    for i, (x, z) in enumerate(((8.2, 9.5), (8.9, 10.6), (-8.3, 9.8))):
        out += part(f"Barrel {i}", "builtin/cylinder", "planks", (x, 0.6, z), scale=(0.9, 0.6, 0.9),
                    components="CapsuleCollider: {radius: 0.5, height: 2}")
    for i, x in enumerate((-3.5, 3.5)):
        out += part(f"Lamp Rope {i}", "builtin/cylinder", "rope", (x, 5.95, 5), scale=(0.02, 0.55, 0.02))
        out += part(f"Lamp {i}", "builtin/sphere", "lamp", (x, 5.3, 5), scale=0.35, shadows=False)
    return out


def mill_pond():
    out = sun()
    out += ground("meadow", 0, (120, 120), 30)
    out += water(-2, 10, 40, 0.01)
    out += windmill(-7, 16)
    out += tree("Willow", 7, 13, 3.5, 2.0, foliage=False)
    out += hills()
    return out


def meadow(evening=False):
    out = sun((18, -40, 0), (1, 0.7, 0.45), 0.9) + lighting(*DUSK) if evening else sun()
    out += ground("meadow", 0, (120, 120), 30)
    out += fence(10)
    for i, (x, z) in enumerate(((-8, 16), (9, 18), (-3, 22), (4, 25))):
        out += tree(f"Tree {i}", x, z, 3.0, 1.6, foliage=False)
    for x, z in ((-6, 8), (6.5, 8.5)):
        out += hay(x, z)
    out += hills()
    return out


def lily_pond():
    out = sun((40, 20, 0))
    out += ground("meadow", 0, (120, 120), 40)
    out += water(-3, 16, 50, 0.01, -3)
    for i, (x, z, s) in enumerate(((-6.5, 6, 1.4), (6.5, 9, 1.6), (-3.5, 11, 1.2), (7.5, 4, 1.1), (-8, 9, 1.5), (2.5, 10.5, 1.3), (-0.5, 3.2, 0.9))):
        out += part(f"Lily Pad {i}", "builtin/cylinder", "lily", (x, 0.03, z), scale=(s, 0.02, s))
    for i, x in enumerate((-9, -8.4, 8.7, 9.3, -7.8, 7.9)):
        out += part(f"Reed {i}", "builtin/cylinder", "leaves", (x, 0.8, 3 + i), scale=(0.06, 0.8, 0.06))
        out += part(f"Reed {i} Head", "builtin/capsule", "bark", (x, 1.55, 3 + i), scale=(0.1, 0.12, 0.1))
    # The stones the frogs climb onto, where each one's first hop ends.
    for i, (x, z) in enumerate(((-5, 4.5), (-2, 6.5), (1.5, 5), (4.5, 7))):
        out += part(f"Stone {i}", "builtin/sphere", "rock", (x, 0.05, z + 0.3), scale=(1.6, 0.5, 1.2))
    return out


def orchard(big=False):
    out = sun((45, 30, 0))
    out += ground("meadow", 0, (120, 120), 40)
    out += water(-3, 12, 50, 0.01, -3)
    xs = (-6, -2, 2, 6) if not big else (-7.5, -4.5, -1.5, 1.5, 4.5, 7.5)
    for i, x in enumerate(xs):
        out += tree(f"Apple Tree {i}", x, 8 if i % 2 == 0 else 10, 3.4, 1.7)
    out += hills()
    return out


def hall():
    out = sun((60, 10, 0), (1, 0.9, 0.75), 0.85)
    out += ground("stone_floor", 0, (40, 40), 8)
    out += box("Back Wall", "stone", (0, 5, 13), (28, 10, 0.6))
    out += box("Left Wall", "stone", (-11, 5, 4), (0.6, 10, 30))
    out += box("Right Wall", "stone", (11, 5, 4), (0.6, 10, 30))
    out += box("Ceiling", "planks", (0, 9.2, 4), (24, 0.4, 30))
    for i, x in enumerate((-7, -2.5, 2.5, 7)):
        out += part(f"Pillar {i}", "builtin/cylinder", "stone", (x, 4.5, 11), scale=(0.9, 4.5, 0.9),
                    components="CapsuleCollider: {radius: 0.5, height: 2}")
        out += part(f"Banner {i}", "builtin/box", "banner", (x + 1.2, 5.5, 12.6), scale=(1.2, 3, 0.05),
                    components="SinusWiggle: {multiplier: 3}")
    out += part("Chandelier", "builtin/ring/0.7/1", "paint_yellow", (0, 7.5, 6), rot=(90, 0, 0), scale=3,
                components="TurnEffect: {}")
    out += part("Carpet", "builtin/box", "banner", (0, 0.01, 4), scale=(3, 0.02, 16), shadows=False)
    for i, x in enumerate((-10.6, 10.6)):
        for j, z in enumerate((2, 8)):
            out += part(f"Torch {i} {j}", "builtin/cylinder", "bark", (x, 3.2, z), scale=(0.1, 0.4, 0.1))
            out += part(f"Torch Flame {i} {j}", "builtin/sphere", "lamp", (x, 3.75, z), scale=(0.25, 0.4, 0.25),
                        shadows=False)
    return out


def practice_range():
    out = sun((35, -25, 0))
    out += ground("meadow", 0, (120, 120), 30)
    out += fence(11)
    out += box("Pavilion Roof", "canvas", (-8, 3.1, 6), (3, 0.1, 3), rot=(0, 0, 8))
    for dx, dz in ((-1.3, -1.3), (1.3, -1.3), (-1.3, 1.3), (1.3, 1.3)):
        out += part(f"Pavilion Post {dx:g} {dz:g}", "builtin/cylinder", "paint_white", (-8 + dx, 1.5, 6 + dz), scale=(0.1, 1.5, 0.1))
    for i, (x, z) in enumerate(((-9, 18), (9, 20), (0, 26))):
        out += tree(f"Tree {i}", x, z, 3.2, 1.8, foliage=False)
    out += hills()
    return out


def fair(dusk=False):
    out = sun((20, 35, 0), (1, 0.65, 0.5), 0.8) + lighting(*DUSK) if dusk else sun((42, 25, 0))
    out += ground("meadow", 0, (120, 120), 30)
    for i, x in enumerate((-5, 0, 5)):
        out += stall(x, 6, f"Stall {i + 1}")
    out += part("Big Tent", "builtin/cone", "canvas", (0, 3.5, 20), scale=(12, 7, 12))
    out += part("Flag", "builtin/box", "banner", (0, 7.4, 20), scale=(0.8, 0.5, 0.04), components="SinusWiggle: {}")
    out += hills()
    return out


def river(flood=False):
    out = sun((38, -20, 0))
    out += ground("meadow", 0, (120, 120), 40)
    out += water(0, 11, 60, 0.01, -3)
    out += (f"  - name: Debris Source\n    transform: {{position: [-14, 0.05, 9]}}\n    components:\n"
            "      SpawnDebris: {debris: [{ref: Log Template}]}\n"
            "  - name: Log Template\n    active: false\n    transform: {rotation: [0, 0, 90], scale: [0.3, 1.2, 0.3]}\n"
            "    components:\n      MeshFilter: {mesh: builtin/cylinder}\n"
            f"      MeshRenderer: {{material: {M}bark.yaml}}\n      MoveDebris: {{}}\n")
    for i, (x, z) in enumerate(((-7, 16), (3, 18), (9, 15))):
        out += tree(f"Bank Tree {i}", x, z, 3.0, 1.7, foliage=False)
    # Reeds along the near bank.
    for i, x in enumerate((-9.5, -6.2, -1.8, 3.4, 8.8)):
        out += part(f"Bank Reed {i}", "builtin/cylinder", "leaves", (x, 0.6, -0.4), scale=(0.05, 0.6, 0.05))
        out += part(f"Bank Reed {i} Head", "builtin/capsule", "bark", (x, 1.2, -0.4), scale=(0.09, 0.11, 0.09))
    out += hills()
    return out


STAGES = [
    # (title, place, spawn points, spawn rotation, comment)
    ("Barn", barn, [(-4, -2, 3), (-2, -2, 5), (0, -2, 3), (2, -2, 5), (4, -2, 3)],
     "Boards burst up through trap doors in the barn floor and sink back."),
    ("Mill Pond", mill_pond, [(-4.5, 0.3, 4), (-1.5, 0.3, 5), (1.5, 0.3, 4), (4.5, 0.3, 5)],
     "Boards on arms swing up out of the mill pond, over the top and back in."),
    ("Meadow", meadow, [(-5, 0.7, 3), (-2.5, 0.7, 5), (0, 0.7, 2), (2.5, 0.7, 6), (5, 0.7, 4), (-1, 0.7, 7)],
     "Balloons drift up from the meadow."),
    ("Lily Pond", lily_pond, [(-5, -0.8, 6), (-2, -0.8, 8), (1.5, -0.8, 6.5), (4.5, -0.8, 8.5)],
     "Frogs climb out of the pond holding up boards, croak, and leap away."),
    ("Orchard", orchard, [(-6, 2.5, 6.8), (-2, 2.5, 8.8), (2, 2.5, 6.8), (6, 2.5, 8.8)],
     "Apples drop from the trees into the pond and float away; the leaves let arrows through."),
    ("Great Hall", hall, [(-5, 9.8, 7), (-1.7, 9.8, 8), (1.7, 9.8, 7), (5, 9.8, 8)],
     "Boards are let down on ropes from the rafters of a stone hall."),
    ("Trap-Door Range", practice_range, [(-5, -2, 4), (-2.5, -2, 7), (0, -2, 5), (2.5, -2, 7), (5, -2, 4), (0, -2, 9)],
     "An open range whose boards burst up through trap doors in the turf."),
    ("Evening Meadow", lambda: meadow(True), [(-5.5, 0.7, 4), (-3, 0.7, 2), (-0.5, 0.7, 6), (2, 0.7, 3), (4.5, 0.7, 5), (6, 0.7, 2.5)],
     "The meadow's balloons at sunset (the meadow's layout)."),
    ("Fair", fair, [(-5, 1.35, 5.8), (0, 1.35, 5.8), (5, 1.35, 5.8)],
     "Balloons blown up at the fair's stalls, then let go."),
    ("River", river, [(-12, 0.05, 3), (-12, 0.05, 6), (-12, 0.05, 9)],
     "Rafts carrying boards drift down the river."),
    ("Barn by Night", lambda: barn(True), [(-4.5, -2, 4), (-1.5, -2, 3), (1.5, -2, 4), (4.5, -2, 3), (0, -2, 6)],
     "The barn after dark; boards on posts rise through the floor (the barn's layout)."),
    ("Windy Meadow", meadow, [(-6, 0.7, 2), (-4, 0.7, 6), (-2, 0.7, 3), (0, 0.7, 7), (2, 0.7, 2.5), (4, 0.7, 6), (6, 0.7, 3.5)],
     "More balloons, from more places (the meadow's layout)."),
    ("Big Orchard", lambda: orchard(True), [(-7.5, 2.5, 6.8), (-4.5, 2.5, 8.8), (-1.5, 2.5, 6.8), (1.5, 2.5, 8.8), (4.5, 2.5, 6.8), (7.5, 2.5, 8.8)],
     "Six apple trees over the pond (the orchard's layout)."),
    ("Fair at Dusk", lambda: fair(True), [(-5, 1.35, 5.8), (0, 1.35, 5.8), (5, 1.35, 5.8)],
     "The fair in the evening light (the fair's layout)."),
    ("Flood", lambda: river(True), [(-12, 0.05, 2), (-12, 0.05, 4.5), (-12, 0.05, 7), (-12, 0.05, 9.5)],
     "The river in flood, four rafts abreast (the river's layout)."),
]


def stage_scene(index):
    title, place, points, comment = STAGES[index]
    out = header(f"Stage {index + 1}, {title}: {comment}\nWritten by tools/gallerygen/make_scenes.py.")
    out += "objects:\n  - prefab: Gallery/StageRig\n"
    # Stages by water that the controller does not already give the water ambience.
    if index in (12, 14):
        out += "    components:\n      SpawnTargets: {ambientLoop: 1}\n"
    out += place()
    out += kill_volume()
    out += spawn_points(points)
    return out


# ---- Menus ----

def menu_camera(extra_children="", width=15.2):
    return ("  - name: Main Camera\n    tag: MainCamera\n    transform: {position: [0, 0, -10]}\n    components:\n"
            "      Camera: {fieldOfView: 45, clearFlags: SolidColor, backgroundColor: [0.1, 0.16, 0.26, 1]}\n"
            f"      FitCameraWidth: {{width: {width:g}, distance: 10}}\n"
            "      AudioSource: {playOnAwake: false}\n"
            "    children:\n      - prefab: Gallery/Fader\n" + extra_children)


def menu_backdrop():
    out = ("  - name: Light\n    transform: {rotation: [30, 20, 0]}\n    components:\n"
           "      Light: {intensity: 1.0, shadows: Soft, shadowStrength: 0.5}\n")
    out += part("Backdrop", "builtin/quad", "backdrop", (0, 0, 3), scale=(30, 16, 1))
    return out


def menu_music():
    return ("  - name: Menu Music\n    tag: Music\n    components:\n"
            "      AudioSource: {clip: music/menu.wav, loop: true, volume: 0.5}\n")


def text(name, s, pos, size=60, char=0.1, color=(1, 1, 1, 1), anchor="MiddleCenter", indent=2):
    pad = " " * indent
    return (f"{pad}- name: {name}\n{pad}  transform: {{position: {fmt(pos)}}}\n{pad}  components:\n"
            f"{pad}    TextMesh: {{text: \"{s}\", fontSize: {size}, characterSize: {char:g}, anchor: {anchor}, "
            f"alignment: Center, color: {fmt(color)}}}\n")


def back_button():
    # Under the "BACK TO TITLE" line the screen draws at the bottom.
    return ("  - name: Back To Title\n    transform: {position: [0, -3.55, 0]}\n    components:\n"
            "      BoxCollider: {size: [7, 0.8, 0.2]}\n      BackToTitle: {menuSound: sounds/click.wav}\n")


def title_scene():
    out = header("The gallery's title: the menu items are arrows that fly in and stick in their signs.\n"
                 "Opened with `windshot --scene Title`. Written by tools/gallerygen/make_scenes.py.")
    out += "objects:\n" + menu_camera(width=16.4) + menu_backdrop() + menu_music()
    out += "  - name: Title\n    components:\n      Title: {}\n"
    signs = [("TARGET GALLERY", 2.1, 1.1, 80), ("PLAY", -0.1, 0.9, 64), ("STATISTICS", -2.0, 0.9, 64)]
    for i, (label, y, h, size) in enumerate(signs):
        w = 8.4 if i == 0 else 5.2
        out += part(f"Sign {i}", "builtin/box", "paint_white" if i else "banner", (0.6, y, 0.3), scale=(w, h, 0.2))
        out += part(f"Sign {i} Frame", "builtin/box", "planks", (0.6, y, 0.42), scale=(w + 0.25, h + 0.25, 0.1))
        ink = (1, 0.93, 0.72, 1) if i == 0 else (0.15, 0.1, 0.08, 1)
        out += text(f"Sign {i} Text", label, (0.6, y, 0.15), size, 0.1, ink)
        # The arrow sticks in the sign's left edge; its collider covers the sign.
        x = 0.6 - w / 2 - 0.35
        length = w + 0.75
        out += (f"  - name: Title Arrow {i}\n"
                f"    transform: {{position: [{x:g}, {y:g}, 0.1], rotation: [0, 0, -90], scale: [0.07, 0.5, 0.07]}}\n"
                "    components:\n      MeshFilter: {mesh: builtin/cylinder}\n"
                f"      MeshRenderer: {{material: {M}shaft.yaml}}\n"
                f"      BoxCollider: {{size: [{h / 0.07:g}, {length / 0.5:g}, 6], center: [0, {(w - 0.05) / 2 / 0.5:g}, 0]}}\n"
                f"      TitleArrow: {{index_: {i}, shootSound: [sounds/bow_release.wav], impactSound: [sounds/hit_target.wav], "
                f"menuSound: sounds/click.wav, replacement: {{ref: gold{i}}}}}\n"
                "    children:\n")
        out += part("Head", "builtin/cone", "steel", (0, 1.1, 0), scale=(2.0, 0.35, 2.0), indent=6)
        out += part("Vane A", "builtin/box", "fletch", (0, -0.78, 0), scale=(4, 0.45, 0.1), indent=6)
        out += part("Vane B", "builtin/box", "fletch", (0, -0.78, 0), rot=(0, 90, 0), scale=(4, 0.45, 0.1), indent=6)
        out += (f"      - name: Gold Shaft\n        id: gold{i}\n        active: false\n        components:\n"
                "          MeshFilter: {mesh: builtin/cylinder}\n"
                f"          MeshRenderer: {{material: {M}shaft_gold.yaml}}\n")
    out += text("Hint", "Tap an arrow", (0.6, -3.3, 0.2), 40, 0.1, (1, 0.95, 0.8, 0.9))
    # The way back to the main game's title (Escape and pad B go there too).
    out += part("Main Menu Sign", "builtin/box", "paint_white", (-5.4, -3.3, 0.3), scale=(3.0, 0.7, 0.2),
                components="BoxCollider: {size: [1, 1, 1]}\nGalleryMainMenuItem: {menuSound: sounds/click.wav}")
    out += part("Main Menu Sign Frame", "builtin/box", "planks", (-5.4, -3.3, 0.42), scale=(3.2, 0.9, 0.1))
    out += text("Main Menu Sign Text", "MAIN MENU", (-5.4, -3.3, 0.15), 44, 0.1, (0.15, 0.1, 0.08, 1))
    # Two old boards on the wall, well away from the arrows.
    for i, (x, y, roll) in enumerate(((-6.3, -2.2, 12), (6.9, -0.9, -8))):
        out += (f"  - name: Wall Board {i}\n    transform: {{position: [{x:g}, {y:g}, 2.6], rotation: [0, 0, {roll:g}], scale: 0.9}}\n"
                "    children:\n")
        out += part("Paint", "builtin/disc", "board", (0, 0, -0.13), scale=(1.9, 1.9, 1), indent=6)
        out += part("Boss", "builtin/cylinder", "straw", (0, 0, 0), rot=(90, 0, 0), scale=(1.96, 0.12, 1.96), indent=6)
        out += part("Stuck Arrow", "builtin/cylinder", "shaft", (0.25, 0.1, -0.45), rot=(70, 0, 10), scale=(0.05, 0.45, 0.05), indent=6)
    return out


def level_select_scene():
    out = header("The gallery's stage select: one tile per stage, named like the stage's scene; a tile\n"
                 "shows a medal once its stage is played and a lock until the one before it is.\n"
                 "Written by tools/gallerygen/make_scenes.py.")
    out += "objects:\n" + menu_camera() + menu_backdrop() + menu_music().replace("  - name: Menu Music\n", "  - name: Menu Music\n    id: music\n")
    out += ("  - name: Stage Select\n    components:\n"
            "      LevelSelect:\n        customGUI: {fontSize: 26, alignment: UpperCenter, textColor: [1, 1, 1, 1]}\n"
            "        music: {ref: music}\n")
    colours = ["barn_wall", "water", "meadow", "lily", "apple", "stone", "meadow", "banner",
               "canvas", "water", "barn_wall", "meadow", "apple", "canvas", "water"]
    for i in range(15):
        # Two rows of upright cards (eight, then seven), so each caption sits right under its card.
        row, col = (0, i) if i < 8 else (1, i - 8)
        x, y = (col - (3.5 if row == 0 else 3)) * 1.75, 1.9 - row * 3.2
        title = STAGES[i][0]
        out += (f"  - name: Stage_{i + 1:02d}\n    transform: {{position: [{x:g}, {y:g}, 0], scale: [1.5, 1.9, 1]}}\n    components:\n"
                "      MeshFilter: {mesh: builtin/quad}\n"
                f"      MeshRenderer: {{material: {M}{colours[i]}.yaml}}\n"
                "      BoxCollider: {size: [1, 1, 0.2]}\n"
                "      LevelSelectQuad:\n"
                "        smallGUI: {fontSize: 20, alignment: UpperCenter, textColor: [1, 1, 1, 1]}\n"
                "        sound: sounds/click.wav\n"
                f"        medals: [{M}medal_gold.yaml, {M}medal_silver.yaml, {M}medal_bronze.yaml]\n"
                f"        locked: {M}lock.yaml\n"
                f"        medal: {{ref: medal{i + 1}}}\n"
                "    children:\n"
                f"      - name: Medal\n        id: medal{i + 1}\n"
                "        transform: {position: [0, -0.3, -0.05], rotation: [90, 0, 0], scale: [0.3, 0.02, 0.24]}\n"
                "        components:\n          MeshFilter: {mesh: builtin/cylinder}\n"
                f"          MeshRenderer: {{material: {M}medal_gold.yaml}}\n")
        out += text(f"Stage_{i + 1:02d} Number", str(i + 1), (x, y + 0.45, -0.05), 60, 0.1, (1, 1, 1, 1))
        out += text(f"Stage_{i + 1:02d} Title", title, (x, y - 0.05, -0.05), 40, 0.038, (1, 1, 1, 0.95))
    out += back_button()
    return out


def stats_scene():
    out = header("The gallery's lifetime statistics. Written by tools/gallerygen/make_scenes.py.")
    out += "objects:\n" + menu_camera() + menu_backdrop() + menu_music()
    out += ("  - name: Statistics\n    components:\n      StatsScreen:\n"
            "        midGUI: {fontSize: 26, alignment: UpperCenter, textColor: [1, 1, 1, 1]}\n"
            "        leftGUI: {fontSize: 19, alignment: MiddleLeft, textColor: [1, 0.93, 0.75, 1]}\n"
            "        rightGUI: {fontSize: 19, alignment: MiddleRight, textColor: [1, 1, 1, 1]}\n")
    out += back_button()
    return out


def main():
    os.makedirs(SCENES, exist_ok=True)
    files = {"Title": title_scene(), "LevelSelect": level_select_scene(), "Stats": stats_scene()}
    for i in range(15):
        files[f"Stage_{i + 1:02d}"] = stage_scene(i)
    for name, body in files.items():
        with open(os.path.join(SCENES, name + ".yaml"), "w") as f:
            f.write(body)
    print(f"wrote {len(files)} scenes")


if __name__ == "__main__":
    main()
