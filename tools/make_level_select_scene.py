#!/usr/bin/env python3
"""Writes assets/scenes/LevelSelectScene.yaml: the list of all seventy levels, ten to a row
(one row per game scene), in a list that scrolls between a top and a bottom bar.

Run it again after changing the layout here; the scene is plain YAML and can be read as is."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "menugen"))
from make_scenes import INK, WHITE, indent, text  # noqa: E402

LEVELS, PER_ROW = 70, 10
PITCH_X, ROW_PITCH = 1.25, 2.0
TOP_PAD, BOTTOM_PAD = 0.35, 0.9
ROWS = LEVELS // PER_ROW
HEIGHT = TOP_PAD + ROWS * ROW_PITCH + BOTTOM_PAD

out = []
w = out.append


def label(*args, **kwargs):
    """A text label among the list's children, as the menu scenes write them."""
    w(indent(text(*args, **kwargs), 6).rstrip("\n"))


w("# All seventy levels, ten to a row (one row per game scene), in a list that scrolls between")
w("# a top and a bottom bar. Drag or flick to scroll; arrows, a remote or a pad move the focus")
w("# and the list follows it; Enter or pad A plays the focused level; Escape, pad B, Home or")
w("# Menu go back to the title. Written by tools/make_level_select_scene.py.")
w("objects:")
w("  - name: Util\n    components:\n      Util: {}")
w("  - prefab: SoundFxManager\n  - prefab: MusicManager")
w("  - name: GUICamera\n    tag: MainCamera\n    transform: {position: [0, 0, -10]}\n    components:")
w("      Camera: {orthographic: true, orthographicSize: 5, clearFlags: SolidColor, backgroundColor: \"#3D8BFD\", nearClipPlane: 0.3, farClipPlane: 100}")
w("  - name: Backdrop\n    transform: {position: [0, 0, 5], scale: 1.45}\n    components:\n      SpriteRenderer: {texture: ui/bg.png}")
w("  - name: ScreenController\n    id: screen\n    tag: GameController\n    components:")
w("      LevelSelectScreenController:")
w("        musicAudioClip: music/menu.wav")
w("        cantPlayLevelDialog: {ref: CantPlayLevelDialog}")
w("        activeButton: {ref: \"LevelScrollingPlane/1\"}")
w("      ButtonController: {}\n      BackKeyCloser: {}")
# Top bar: its middle on the screen's top edge, so the lower 1.6 units show.
w("  - prefab: SelectScreens/Bar\n    name: LevelScrollingPlaneTopBar\n    transform: {position: [0, 5, -1]}")
w("    components:\n      BoxCollider2D: {size: [40, 3.2]}")
w("    overrides:\n      Band: {transform: {scale: [1.6, 1.7778, 1]}}")
w("    children:")
w("      - prefab: ui/IconButton\n        name: BackButton\n        transform: {position: [-5.9, -0.8, -0.1], scale: 0.78}")
w("        components:\n          SpriteRenderer: {texture: ui/button_round_orange.png}\n          GenericButton: {}")
w("        overrides:\n          Icon: {components: {SpriteRenderer: {texture: ui/icon_next.png, flipX: true}}}")
label("Title", "Choose a level", (0, -0.78, -0.1), 0.62, INK)
# The list.
w(f"  - name: LevelScrollingPlane\n    id: list\n    transform: {{position: [0, 0, 0]}}\n    components:")
w(f"      BoxCollider: {{size: [13.2, {HEIGHT:.2f}, 0.1], center: [0, 0, 0.05]}}")
w("      ScrollingPlane: {bottomBar: {ref: LevelScrollingPlaneBottomBar}}")
w("    children:")
top = HEIGHT / 2
for row in range(ROWS):
    header_y = top - TOP_PAD - row * ROW_PITCH - 0.2
    first, last = row * PER_ROW + 1, (row + 1) * PER_ROW
    label(f"Row{row + 1}", f"Levels {first}-{last}", (-6.2, f"{header_y:.2f}", 0), 0.34, WHITE,
          anchor="MiddleLeft", alignment="Left")
    y = header_y - 0.9
    for col in range(PER_ROW):
        n = row * PER_ROW + col + 1
        x = -((PER_ROW - 1) * PITCH_X) / 2 + col * PITCH_X
        w(f"      - prefab: SelectScreens/LevelTile\n        name: \"{n}\"\n        transform: {{position: [{x:.3f}, {y:.2f}, -0.05]}}")
        w("        components:\n          LevelButton: {mContainerPlane: {ref: list}}")
# Bottom bar: rests on the bottom edge.
w("  - prefab: SelectScreens/Bar\n    name: LevelScrollingPlaneBottomBar\n    transform: {position: [0, -4.4, -1]}")
w("    components:\n      BoxCollider2D: {size: [40, 1.2]}")
w("    overrides:\n      Band: {transform: {scale: [1.6, 0.6667, 1]}}")
w("    children:")
label("Hint", "Drag to scroll  -  arrows or a pad to choose", (0, 0.02, -0.1), 0.3, '"#8A7462"')
w("  - prefab: ui/Dialog\n    name: CantPlayLevelDialog\n    transform: {position: [0, 0, -3]}\n    components:")
w("      GenericDialogController:\n        dialogClosedFunction: {functionName: DialogClosed, targetTag: GameController}")
w("    overrides:")
w("      Title: {components: {TextMesh: {text: \"Locked\"}}}")
w("      Body: {components: {TextMesh: {text: \"Beat the levels before this one\\nto open it.\"}}}")

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
with open(os.path.join(root, "assets", "scenes", "LevelSelectScene.yaml"), "w") as f:
    f.write("\n".join(out) + "\n")
