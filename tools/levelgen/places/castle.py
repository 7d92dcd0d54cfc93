"""GameScene4: the courtyard of a castle: a stone floor, high walls with battlements down both
sides, towers at the far corners and banners."""
from places.common import nest, part, props

TITLE = "A castle courtyard"
ENVIRONMENT = dict(skyTopColor=[0.32, 0.42, 0.6], skyHorizonColor=[0.75, 0.78, 0.82],
                   skyGroundColor=[0.4, 0.4, 0.4], ambientSkyColor=[0.55, 0.58, 0.66],
                   ambientGroundColor=[0.35, 0.32, 0.3], ambientIntensity=0.95, fog=True,
                   fogColor=[0.7, 0.72, 0.76], fogDensity=0.006, sunSize=0.9)
SUN = dict(rotation=[48, 35, 0], light=dict(intensity=1.05, color=[1, 0.96, 0.9, 1],
                                             shadows="Soft", shadowStrength=0.65))

WALL = "materials/places/stone_wall.yaml"


def ground():
    return """- name: Ground
  components:
    BoxCollider: {center: [0, -0.5, 0], size: [600, 1, 600]}
    GroundHitHandler: {}
  children:
    - name: Flagstones
      transform: {position: [0, 0, 30], scale: [3, 1, 9]}
      components:
        MeshFilter: {mesh: builtin/plane}
        MeshRenderer: {material: materials/places/stone_floor.yaml, castShadows: false}
    - name: Outside
      transform: {position: [0, -0.05, 0], scale: [2.5, 1, 2.5]}
      components:
        MeshFilter: {mesh: builtin/terrain}
        MeshRenderer: {material: materials/ground.yaml, castShadows: false}"""


def wall(name, x, z, length, height, along_z=True):
    size = [1.6, height, length] if along_z else [length, height, 1.6]
    out = [f"""- name: {name}
  tag: PropTarget
  transform: {{position: [{x}, {height / 2}, {z}]}}
  components:
    BoxCollider: {{size: [{size[0]}, {size[1]}, {size[2]}]}}
  children:""", nest(part("Stones", "box", WALL, scale=size, shadows=True), 4)]
    # Merlons along the top.
    count = int(length // 3)
    for i in range(count):
        off = -length / 2 + 1.5 + 3 * i
        pos = [0, height / 2 + 0.45, off] if along_z else [off, height / 2 + 0.45, 0]
        scale = [1.6, 0.9, 1.5] if along_z else [1.5, 0.9, 1.6]
        out.append(nest(part(f"Merlon{i + 1}", "box", WALL, position=pos, scale=scale,
                             shadows=True), 4))
    return "\n".join(out)


def scenery():
    out = [wall("WallLeft", -14, 32, 72, 9), wall("WallRight", 14, 32, 72, 9),
           wall("WallBack", 0, 68, 28, 11, along_z=False)]
    out.append(props("Places/Tower", "Tower", [(-14, 68), (14, 68), (-14, -4), (14, -4)],
                     lambda i: 1.0))
    for i, (x, z, mat) in enumerate([(-13.1, 12, "red"), (-13.1, 36, "blue"), (13.1, 20, "blue"),
                                    (13.1, 44, "red"), (-6, 67.1, "red"), (6, 67.1, "blue")]):
        rot = 90 if abs(x) > 10 else 0
        out.append(part(f"Banner{i + 1}", "quad", f"materials/places/banner_{mat}.yaml",
                        position=[x, 6, z], rotation=[0, rot, 0], scale=[1.6, 4, 1]))
    # The gate in the far wall: two wooden leaves under a round arch, with iron bands.
    out.append("""- name: Gate
  transform: {position: [0, 0, 67.1]}
  children:
    - {name: Leaves, transform: {position: [0, 2.6, 0], scale: [4.4, 5.2, 0.3]}, components: {MeshFilter: {mesh: builtin/box}, MeshRenderer: {material: materials/places/boat.yaml}}}
    - {name: Arch, transform: {position: [0, 5.2, 0], rotation: [90, 0, 0], scale: [4.4, 0.15, 4.4]}, components: {MeshFilter: {mesh: builtin/cylinder}, MeshRenderer: {material: materials/places/boat.yaml}}}
    - {name: Band Low, transform: {position: [0, 1.4, -0.17], scale: [4.5, 0.15, 0.05]}, components: {MeshFilter: {mesh: builtin/box}, MeshRenderer: {material: materials/places/iron.yaml}}}
    - {name: Band High, transform: {position: [0, 3.8, -0.17], scale: [4.5, 0.15, 0.05]}, components: {MeshFilter: {mesh: builtin/box}, MeshRenderer: {material: materials/places/iron.yaml}}}
    - {name: Seam, transform: {position: [0, 3.4, -0.17], scale: [0.06, 6.8, 0.05]}, components: {MeshFilter: {mesh: builtin/box}, MeshRenderer: {material: materials/places/iron.yaml}}}""")
    out.append(props("Places/Barrels", "Barrels", [(-11, 8), (11, 16), (-11, 50)], lambda i: 1.0))
    return "\n".join(out)
