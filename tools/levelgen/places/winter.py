"""GameScene6: a snowy field with snowy pines, snowmen and falling snow under a pale sky."""
from places.common import props, terrain_ground

TITLE = "A winter field"
ENVIRONMENT = dict(skyTopColor=[0.36, 0.47, 0.64], skyHorizonColor=[0.88, 0.9, 0.94],
                   skyGroundColor=[0.8, 0.82, 0.86], ambientSkyColor=[0.7, 0.76, 0.88],
                   ambientGroundColor=[0.6, 0.62, 0.66], ambientIntensity=0.95, fog=True,
                   fogColor=[0.86, 0.88, 0.92], fogDensity=0.007, sunSize=0.5)
SUN = dict(rotation=[28, -40, 0], light=dict(intensity=0.85, color=[0.95, 0.96, 1, 1],
                                              shadows="Soft", shadowStrength=0.45))


def ground():
    return terrain_ground("materials/places/snow.yaml")


def scenery():
    pines = [(-10, 6), (-13, 16), (-9, 26), (-14, 38), (-11, 50), (-16, 62), (10, 8), (14, 20),
             (9.5, 31), (13, 44), (11, 56), (17, 66), (-4, 74), (5, 78), (-22, 30), (24, 40)]
    out = [props("Places/SnowPine", "Pine", pines, lambda i: 0.9 + 0.1 * (i % 4))]
    out.append(props("Places/Snowman", "Snowman", [(-6, 8), (7, 12)], lambda i: 1.0))
    out.append(props("Places/SnowWall", "Drift", [(-7, 22), (8, 48)], lambda i: 1.0))
    out.append("""- name: Snowfall
  transform: {position: [0, 14, 30]}
  components:
    ParticleSystem:
      rateOverTime: 60
      maxParticles: 600
      startLifetime: 8
      startSpeed: 0
      startSize: 0.09
      startSizeRandom: 0.03
      shape: Box
      boxSize: [40, 1, 60]
      constantVelocity: [0.4, -1.8, 0]
      startColor: [1, 1, 1, 0.9]
      material: materials/gameplay/particle.yaml""")
    return "\n".join(out)
