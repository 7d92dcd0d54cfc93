"""GameScene5: a grassy cliff top above the sea, always windy; the edge drops away to the left,
where a miss falls to the waves, and a lighthouse stands on the far headland."""
from places.common import nest, part, props

TITLE = "A windy cliff over the sea"
ENVIRONMENT = dict(skyTopColor=[0.18, 0.4, 0.8], skyHorizonColor=[0.82, 0.88, 0.94],
                   skyGroundColor=[0.3, 0.45, 0.6], ambientSkyColor=[0.58, 0.68, 0.85],
                   ambientGroundColor=[0.3, 0.34, 0.3], ambientIntensity=1.05, fog=True,
                   fogColor=[0.8, 0.87, 0.94], fogDensity=0.004, sunSize=1.2)
SUN = dict(rotation=[55, -20, 0], light=dict(intensity=1.2, shadows="Soft", shadowStrength=0.55))


def ground():
    return """- name: Ground
  components:
    BoxCollider: {center: [15, -20, 40], size: [50, 40, 160]}
    GroundHitHandler: {}
  children:
    - name: Top
      transform: {position: [15, 0, 40], scale: [5, 1, 16]}
      components:
        MeshFilter: {mesh: builtin/plane}
        MeshRenderer: {material: materials/places/cliff_grass.yaml, castShadows: false}
    - name: Face
      transform: {position: [-10.05, -20, 40], scale: [0.1, 40, 160]}
      components:
        MeshFilter: {mesh: builtin/box}
        MeshRenderer: {material: materials/places/cliff_face.yaml, castShadows: false}
- name: Sea
  components:
    BoxCollider: {center: [0, -40.5, 0], size: [800, 1, 800]}
    GroundHitHandler: {splash: {ref: Sea/Splash}}
  children:
    - name: Splash
      transform: {rotation: [-90, 0, 0]}
      components:
        ParticleSystem: {playOnAwake: false, looping: false, duration: 0.8, rateOverTime: 0, bursts: [{time: 0, count: 60}], startLifetime: 1.2, startSpeed: 6, startSpeedRandom: 2, startSize: 0.3, gravityModifier: 1, shapeAngle: 20, sizeOverLifetimeEnd: 0.4, colorOverLifetimeStart: [0.9, 0.95, 1, 0.9], colorOverLifetimeEnd: [0.9, 0.95, 1, 0], material: materials/gameplay/particle.yaml}
    - name: Water
      transform: {position: [0, -40, 0], scale: [80, 1, 80]}
      components:
        MeshFilter: {mesh: builtin/plane}
        MeshRenderer: {material: materials/places/sea.yaml, castShadows: false}"""


def scenery():
    out = [props("Places/Rock", "Boulder", [(-8, 6), (7, 14), (-7.5, 36), (10, 42), (-8, 58),
                                             (6, 64)], lambda i: 0.8 + 0.15 * (i % 3))]
    out.append(props("Gameplay/Tree", "WindTree", [(16, 10), (20, 30), (18, 54), (28, 70)],
                     lambda i: 0.8 + 0.1 * i))
    # A headland with a lighthouse far ahead to the left.
    lighthouse = [("Rock", "sphere", "rock", 18, [40, 36, 30]),
                  ("Tower", "cylinder", "white_paint", 44, [4, 8, 4]),
                  ("Band", "cylinder", "red_paint", 46, [4.1, 1.6, 4.1]),
                  ("Lamp", "cylinder", "lamp_glass", 53, [3, 2, 3]),
                  ("Roof", "cone", "red_paint", 55, [4.6, 3, 4.6])]
    out.append("- name: Headland\n  transform: {position: [-60, -40, 150]}\n  children:\n" + nest(
        "\n".join(part(name, mesh, f"materials/places/{mat}.yaml", position=[0, y, 0], scale=s)
                  for name, mesh, mat, y, s in lighthouse), 4))
    return "\n".join(out)
