#!/usr/bin/env python3
"""The level check passes on the project's own levels and fails on any single change to a scene,
a clip or the table: each case copies the level files, makes one change and expects the check
to name it.

    python3 tools/levelgen/test_check.py
"""
import os
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check  # noqa: E402

ASSETS = os.path.join(check.ROOT, "assets")


def level_block(text, n):
    """The start and end of level n's entry in the table."""
    start = text.index(f"  - level: {n}\n")
    nxt = text.find("  - level:", start + 5)
    return start, (nxt if nxt >= 0 else len(text))


def in_level(n, old, new):
    def change(text):
        a, b = level_block(text, n)
        block = text[a:b]
        assert old in block, f"{old!r} not in level {n}"
        return text[:a] + block.replace(old, new, 1) + text[b:]
    return change


def in_scene_level(n, old, new):
    """A change inside the Level{n} object of its scene."""
    def change(text):
        a = text.index(f"  - name: Level{n}\n")
        b = text.find("\n  - name: Level", a + 5)
        b = b if b >= 0 else len(text)
        block = text[a:b]
        assert old in block, f"{old!r} not in Level{n}"
        return text[:a] + block.replace(old, new, 1) + text[b:]
    return change


def plain(old, new):
    def change(text):
        assert old in text, f"{old!r} not found"
        return text.replace(old, new, 1)
    return change


# file (under assets), the one change, what the check must say.
CASES = [
    ("scenes/GameScene3.yaml", in_scene_level(23, "windSpeed: 0", "windSpeed: 5"),
     "Level23: LevelData.windSpeed is 5"),
    ("scenes/GameScene4.yaml", in_scene_level(37, "numberOfArrows: 4", "numberOfArrows: 3"),
     "Level37: LevelData.numberOfArrows"),
    ("scenes/GameScene2.yaml", in_scene_level(19, "useTimer: true", "useTimer: false"),
     "Level19: LevelData.useTimer"),
    ("scenes/GameScene4.yaml", in_scene_level(35, "position: [0, 1.5, 34]", "position: [0, 1.5, 35]"),
     "Level35: the main target's z is 35"),
    ("scenes/GameScene6.yaml", in_scene_level(51, "scale: 0.9", "scale: 1.2"),
     "Level51: the face scale is 1.2"),
    ("scenes/GameScene5.yaml", in_scene_level(44, "Animation: {clip: anim/levels/Level44.yaml}", ""),
     "Level44: the main target stands still"),
    ("scenes/GameScene2.yaml", in_scene_level(15, "prefab: Places/Pine\n        name: Prop1",
                                              "prefab: Places/Rock\n        name: Prop1"),
     "Level15: no Places/Pine at [-2.4, 0, 17]"),
    ("scenes/GameScene1.yaml", in_scene_level(5, "prefab: Gameplay/PhysicTarget", "prefab: Gameplay/HayBale"),
     "Level5: no loose board"),
    ("scenes/GameScene7.yaml", plain("{ref: Level61}, {ref: Level62}", "{ref: Level62}, {ref: Level61}"),
     "GameScene7: GameController.levelData is not Level61"),
    ("scenes/GameScene6.yaml", plain("RenderEnvironment:", "FrameStatsWindow:"),
     "GameScene6: no Environment"),
    ("scenes/GameScene5.yaml", plain("  - prefab: Level/LevelScreen\n", ""),
     "GameScene5: no Level/LevelScreen"),
    ("anim/levels/Level18.yaml", plain("length: 3\n", "length: 2.5\n"),
     "Level18: the clip's cycle is not 6"),
    ("anim/levels/Level28.yaml", plain("[0, 0, -22]", "[0, 0, -30]"),
     "Level28: the clip does not swing by 22"),
    ("levels.yaml", in_level(12, "weather: LEAFY BREEZE", "weather: CALM"),
     "Level12: LevelData.weatherCondition"),
    ("levels.yaml", in_level(65, "z: 55", "z: 80"), "level 65: distance 80 m is outside 20-60 m"),
    ("levels.yaml", in_level(47, "arrows: 3", "arrows: 6"), "level 47: 6 arrows"),
    ("levels.yaml", in_level(2, "gravity: -9.8", "gravity: -15"), "level 2: gravity -15 but the weather"),
    ("levels.yaml", in_level(9, "wind: 100", "wind: -100"), "level 9: wind -100 is outside"),
    ("levels.yaml", in_level(33, "kind: swing", "kind: spin"), "level 33: motion 'spin'"),
    ("levels.yaml", in_level(40, "challenge: ", "challenge: \"\"\n    old: "), "level 40: no challenge"),
    ("levels.yaml", in_level(70, "face: 0.7", "face: 1.5"), "the mean face of dusk"),
]


class LevelCheck(unittest.TestCase):
    def copy(self):
        root = tempfile.mkdtemp(prefix="levels-check-")
        self.addCleanup(shutil.rmtree, root)
        shutil.copy(os.path.join(ASSETS, "levels.yaml"), root)
        for sub in ("scenes", "anim/levels", "prefabs/Gameplay"):
            os.makedirs(os.path.join(root, sub))
        for name in os.listdir(os.path.join(ASSETS, "scenes")):
            if name.startswith("GameScene"):
                shutil.copy(os.path.join(ASSETS, "scenes", name), os.path.join(root, "scenes"))
        for name in os.listdir(os.path.join(ASSETS, "anim", "levels")):
            shutil.copy(os.path.join(ASSETS, "anim", "levels", name),
                        os.path.join(root, "anim", "levels"))
        shutil.copy(os.path.join(ASSETS, "prefabs", "Gameplay", "Hud.yaml"),
                    os.path.join(root, "prefabs", "Gameplay"))
        return root

    def test_the_project_levels_pass(self):
        self.assertEqual(check.check(self.copy()), [])

    def test_every_single_change_is_caught(self):
        for rel, change, expected in CASES:
            with self.subTest(file=rel, expected=expected):
                root = self.copy()
                path = os.path.join(root, rel)
                with open(path) as f:
                    text = f.read()
                with open(path, "w") as f:
                    f.write(change(text))
                problems = check.check(root)
                self.assertTrue(any(expected in p for p in problems),
                                f"expected {expected!r} among {problems}")

    def test_the_scenes_and_clips_are_what_the_generator_writes(self):
        import generate
        root = tempfile.mkdtemp(prefix="levels-generated-")
        self.addCleanup(shutil.rmtree, root)
        os.makedirs(os.path.join(root, "scenes"))
        for path in generate.generate(out_root=root):
            rel = os.path.relpath(path, root)
            with open(path) as f, open(os.path.join(ASSETS, rel)) as g:
                self.assertEqual(f.read(), g.read(),
                                 f"{rel} differs from the generator's: run tools/levelgen/generate.py")

    def test_a_missing_clip_a_stray_clip_and_an_oversized_scene_are_caught(self):
        root = self.copy()
        os.remove(os.path.join(root, "anim", "levels", "Level66.yaml"))
        with open(os.path.join(root, "scenes", "GameScene2.yaml"), "a") as f:
            f.write("#" + "x" * check.SCENE_LIMIT + "\n")
        with open(os.path.join(root, "anim", "levels", "Level1.yaml"), "w") as f:
            f.write("name: Level1\n")
        problems = check.check(root)
        self.assertTrue(any("Level66: its clip Level66.yaml is missing" in p for p in problems), problems)
        self.assertIn("anim/levels/Level1.yaml: no moving level uses it", problems)
        self.assertTrue(any(p.startswith("GameScene2: ") and "bytes, over" in p for p in problems), problems)


if __name__ == "__main__":
    unittest.main()
