"""GameScene7: the range at dusk: a low orange sun, a darkening sky and torches along the lanes
(point lights), fences and hay in the half-light."""
from places.common import fence_row, hay_bales, props, terrain_ground

TITLE = "A dusk range lit by torches"
ENVIRONMENT = dict(skyTopColor=[0.1, 0.12, 0.32], skyHorizonColor=[0.95, 0.52, 0.3],
                   skyGroundColor=[0.18, 0.14, 0.16], ambientSkyColor=[0.38, 0.34, 0.5],
                   ambientGroundColor=[0.22, 0.16, 0.14], ambientIntensity=0.85, fog=True,
                   fogColor=[0.55, 0.38, 0.36], fogDensity=0.009, sunSize=1.6)
SUN = dict(rotation=[9, -55, 0], light=dict(intensity=0.6, color=[1, 0.62, 0.38, 1],
                                             shadows="Soft", shadowStrength=0.5))


def ground():
    return terrain_ground("materials/places/dusk_grass.yaml")


def scenery():
    torches = []
    for z in (6, 18, 30, 42, 54, 63):
        torches += [(-4.5, z), (4.5, z)]
    out = [props("Places/Torch", "Torch", torches, lambda i: 1.0)]
    out.append(fence_row(68))
    out.append(props("Gameplay/Tree", "Tree", [(-14, 14), (-18, 34), (-13, 52), (15, 18), (19, 40),
                                               (14, 58), (-8, 80), (10, 84)]))
    out.append(hay_bales([(-7, 10, 15), (7.5, 24, -20), (-8, 40, 5)]))
    return "\n".join(out)


def target_extras(L):
    """Two torches beside the main target so it can be seen in the dusk."""
    t = L["target"]
    x, z = float(t["x"]), float(t["z"])
    reach = float(L.get("motion", {}).get("amplitude", 0)) if L.get("motion", {}).get("kind") == "slide" else 0
    out = []
    # Ahead of the face and to its sides, so they light it from the front.
    for i, dx in enumerate((-2.4 - reach, 2.4 + reach)):
        out.append(f"""- prefab: Places/Torch
  name: TargetTorch{i + 1}
  transform: {{position: [{round(x + dx, 2)}, 0, {z - 4}]}}""")
    return "\n".join(out)
