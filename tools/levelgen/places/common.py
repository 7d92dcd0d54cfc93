"""Pieces the places share: a terrain ground that arrows land in, rows of props, fences and hay."""


def nest(text, spaces):
    """A block of objects moved in under a `children:` key."""
    return "\n".join(" " * spaces + line for line in text.splitlines())


def part(name, mesh, material, position=None, rotation=None, scale=None, shadows=False):
    """One built-in mesh with its material; numbers are written as given."""
    def field(v):
        return "[" + ", ".join(str(x) for x in v) + "]" if isinstance(v, (list, tuple)) else str(v)
    moves = [f"{key}: {field(v)}" for key, v in (("position", position), ("rotation", rotation),
                                                 ("scale", scale)) if v is not None]
    return f"""- name: {name}
  transform: {{{", ".join(moves)}}}
  components:
    MeshFilter: {{mesh: builtin/{mesh}}}
    MeshRenderer: {{material: {material}{"" if shadows else ", castShadows: false"}}}"""


def terrain_ground(material, scale=(2.5, 1.4, 2.5), y=0):
    return """- name: Ground
  components:
    BoxCollider: {center: [0, -0.5, 0], size: [600, 1, 600]}
    GroundHitHandler: {}
  children:
""" + nest(part("Surface", "terrain", material, position=(0, y, 0), scale=scale), 4)


def props(prefab_name, base, spots, scale_of=None):
    """Instances of a prefab at (x, z) spots, turned and sized a little differently each."""
    out = []
    for i, (x, z) in enumerate(spots):
        s = scale_of(i) if scale_of else 0.85 + 0.1 * ((i * 7) % 4)
        out.append(f"""- prefab: {prefab_name}
  name: {base}{i + 1}
  transform: {{position: [{x}, 0, {z}], rotation: [0, {i * 37 % 360}, 0], scale: {s:.2f}}}""")
    return "\n".join(out)


def fence_row(z, count=7):
    """A row of fence pieces across the range, 4 apart and centred."""
    return "\n".join(f"""- prefab: Gameplay/Fence
  name: Fence{i + 1}
  transform: {{position: [{-12 + 4 * i}, 0, {z}]}}""" for i in range(count))


def hay_bales(spots):
    """Hay bales lying on their side at (x, z, turn) spots."""
    return "\n".join(f"""- prefab: Gameplay/HayBale
  name: Hay{i + 1}
  transform: {{position: [{x}, 0.45, {z}], rotation: [0, {r}, 0], scale: [1.6, 0.9, 0.9]}}"""
                     for i, (x, z, r) in enumerate(spots))
