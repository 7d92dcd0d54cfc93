"""GameScene1: a bright outdoor range in a meadow, trees around, a fence and hay bales."""
from places.common import props, terrain_ground

TITLE = "A bright meadow range"
ENVIRONMENT = dict(skyTopColor=[0.22, 0.45, 0.82], skyHorizonColor=[0.76, 0.85, 0.94],
                   skyGroundColor=[0.42, 0.45, 0.42], ambientSkyColor=[0.55, 0.64, 0.78],
                   ambientGroundColor=[0.32, 0.3, 0.24], ambientIntensity=1, fog=True,
                   fogColor=[0.74, 0.82, 0.9], fogDensity=0.006, sunSize=1)
SUN = dict(rotation=[40, -30, 0], light=dict(intensity=1.15, shadows="Soft", shadowStrength=0.6))


def ground():
    return terrain_ground("materials/ground.yaml")


def scenery():
    trees = [(-14, 14), (-18, 30), (-12, 44), (-22, 55), (15, 12), (19, 28), (13, 42), (24, 58),
             (-6, 70), (8, 74), (-30, 20), (32, 36)]
    out = [props("Gameplay/Tree", "Tree", trees)]
    for i in range(7):
        out.append(f"""- prefab: Gameplay/Fence
  name: Fence{i + 1}
  transform: {{position: [{-12 + 4 * i}, 0, 46]}}""")
    for i, (x, z, r) in enumerate([(-6, 6, 15), (6.5, 8, -20), (-8, 30, 5), (9, 36, 30)]):
        out.append(f"""- prefab: Gameplay/HayBale
  name: Hay{i + 1}
  transform: {{position: [{x}, 0.45, {z}], rotation: [0, {r}, 0], scale: [1.6, 0.9, 0.9]}}""")
    return "\n".join(out)
