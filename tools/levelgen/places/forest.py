"""GameScene2: a clearing in a pine forest, shaded and still, with logs and rocks."""
from places.common import props, terrain_ground

TITLE = "A forest clearing"
ENVIRONMENT = dict(skyTopColor=[0.3, 0.5, 0.7], skyHorizonColor=[0.72, 0.82, 0.76],
                   skyGroundColor=[0.3, 0.36, 0.28], ambientSkyColor=[0.45, 0.58, 0.5],
                   ambientGroundColor=[0.25, 0.28, 0.18], ambientIntensity=0.9, fog=True,
                   fogColor=[0.6, 0.7, 0.62], fogDensity=0.014, sunSize=0.8)
SUN = dict(rotation=[52, 25, 0], light=dict(intensity=1.0, color=[1, 0.95, 0.82, 1],
                                             shadows="Soft", shadowStrength=0.7))


def ground():
    return terrain_ground("materials/places/forest_floor.yaml")


def scenery():
    left = [(-9, 4), (-11, 12), (-8.5, 20), (-12, 27), (-9, 34), (-13, 41), (-10, 50), (-15, 58)]
    right = [(9, 5), (12, 13), (8.5, 21), (11, 29), (9.5, 37), (13, 44), (10, 52), (15, 60)]
    back = [(-6, 66), (-1, 70), (4, 67), (9, 72), (-11, 74), (14, 78), (0, 80), (-18, 68)]
    far = [(-20, 10), (-22, 30), (-19, 48), (21, 18), (23, 38), (20, 56)]
    out = [props("Places/Pine", "Pine", left + right + back, lambda i: 0.9 + 0.08 * (i % 5)),
           props("Gameplay/Tree", "Oak", far)]
    out.append(props("Places/Rock", "Rock", [(-6, 9), (7, 24), (-7, 38)], lambda i: 0.7 + 0.2 * i))
    out.append(props("Places/Log", "Fallen", [(-5.5, 30), (6, 45)], lambda i: 1.0))
    out.append(props("Places/Bush", "Bush", [(-6.5, 3), (6.5, 8), (7.5, 19), (-6, 25), (6.8, 33),
                                             (-7.2, 44)], lambda i: 0.8 + 0.1 * (i % 4)))
    return "\n".join(out)
