"""GameScene3: a lake seen from the end of a wooden pier; a miss splashes into the water (the
water is the ground the arrow lands in), hills and trees on the far shore."""
from places.common import part, props

TITLE = "A lakeside with a pier"
BOB_STYLE = "float"  # a bobbing target rides a float on the waves
CAMERA = [0, 2.3, 0]
ENVIRONMENT = dict(skyTopColor=[0.2, 0.42, 0.78], skyHorizonColor=[0.8, 0.88, 0.95],
                   skyGroundColor=[0.3, 0.42, 0.5], ambientSkyColor=[0.55, 0.66, 0.82],
                   ambientGroundColor=[0.28, 0.34, 0.38], ambientIntensity=1, fog=True,
                   fogColor=[0.78, 0.85, 0.92], fogDensity=0.005, sunSize=1.1)
SUN = dict(rotation=[35, -50, 0], light=dict(intensity=1.1, shadows="Soft", shadowStrength=0.55))


def ground():
    return """- name: Ground
  components:
    BoxCollider: {center: [0, -0.5, 0], size: [600, 1, 600]}
    GroundHitHandler: {splash: {ref: Ground/Splash}}
  children:
    - name: Splash
      transform: {rotation: [-90, 0, 0]}
      components:
        ParticleSystem:
          playOnAwake: false
          looping: false
          duration: 0.8
          rateOverTime: 0
          bursts: [{time: 0, count: 50}]
          startLifetime: 0.9
          startLifetimeRandom: 0.3
          startSpeed: 3.5
          startSpeedRandom: 1.2
          startSize: 0.12
          startSizeRandom: 0.05
          gravityModifier: 1
          shapeAngle: 18
          shapeRadius: 0.1
          sizeOverLifetimeEnd: 0.4
          colorOverLifetimeStart: [0.85, 0.93, 1, 0.9]
          colorOverLifetimeEnd: [0.85, 0.93, 1, 0]
          material: materials/gameplay/particle.yaml
    - name: Water
      transform: {scale: [60, 1, 60]}
      components:
        MeshFilter: {mesh: builtin/plane}
        MeshRenderer: {material: materials/places/water.yaml, castShadows: false}
    - name: Shore
      transform: {position: [0, -1.2, 30], scale: [1.3, 3.2, 1.3]}
      components:
        MeshFilter: {mesh: builtin/terrain}
        MeshRenderer: {material: materials/ground.yaml, castShadows: false}"""


def scenery():
    out = ["""- name: Pier
  tag: PropTarget
  transform: {position: [0, 0.55, -3]}
  components:
    BoxCollider: {size: [2.6, 0.2, 12]}
  children:
    - name: Deck
      transform: {scale: [2.6, 0.16, 12]}
      components:
        MeshFilter: {mesh: builtin/box}
        MeshRenderer: {material: materials/places/planks.yaml}"""]
    for i, (x, z) in enumerate([(-1.2, 2.6), (1.2, 2.6), (-1.2, -1.5), (1.2, -1.5), (-1.2, -6),
                                (1.2, -6)]):
        out.append(part(f"PierPost{i + 1}", "cylinder", "materials/places/log.yaml",
                        position=[x, 0.2, z], scale=[0.22, 0.6, 0.22], shadows=True))
    out.append(props("Places/Post", "Mooring", [(-4, 10), (4.5, 13), (-6, 30), (7, 34)],
                     lambda i: 1.0))
    out.append(props("Places/Boat", "Boat", [(-7, 18), (9, 40)], lambda i: 1.0))
    out.append(props("Gameplay/Tree", "ShoreTree",
                     [(-30, 70), (-18, 78), (-5, 84), (10, 80), (24, 74), (38, 66), (-42, 58),
                      (48, 52)], lambda i: 1.1 + 0.1 * (i % 3)))
    for i, (x, z) in enumerate([(-3, 5), (3.5, 7), (-5, 24), (6, 27)]):
        out.append(f"""- name: Reeds{i + 1}
  transform: {{position: [{x}, 0.4, {z}], scale: [0.5, 0.5, 0.5]}}
  children:
    - {{name: A, transform: {{position: [0, 0, 0], scale: [0.08, 1.0, 0.08]}}, components: {{MeshFilter: {{mesh: builtin/cylinder}}, MeshRenderer: {{material: materials/places/reed.yaml}}}}}}
    - {{name: B, transform: {{position: [0.3, -0.2, 0.2], rotation: [0, 0, 8], scale: [0.08, 0.8, 0.08]}}, components: {{MeshFilter: {{mesh: builtin/cylinder}}, MeshRenderer: {{material: materials/places/reed.yaml}}}}}}
    - {{name: C, transform: {{position: [-0.25, -0.1, -0.2], rotation: [0, 0, -10], scale: [0.08, 0.9, 0.08]}}, components: {{MeshFilter: {{mesh: builtin/cylinder}}, MeshRenderer: {{material: materials/places/reed.yaml}}}}}}""")
    return "\n".join(out)
