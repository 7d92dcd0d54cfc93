"""GameScene1: a bright outdoor range in a meadow, trees around, a fence and hay bales."""
from places.common import fence_row, hay_bales, props, terrain_ground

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
    out.append(fence_row(46))
    out.append(hay_bales([(-6, 6, 15), (6.5, 8, -20), (-8, 30, 5), (9, 36, 30)]))
    return "\n".join(out)
