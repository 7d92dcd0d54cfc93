"""The level screen as scene objects, for every game scene's generator: the screen with its
interface camera and top bar, the options, results, tutorial and lost-level dialogs parked off
screen, the music manager and the ad holders. A scene generator puts the text among its root
objects (after the game controller, the HUD and the sound-effect manager):

    from level_screen import level_screen_objects
    text = "objects:\n" + ... + level_screen_objects()

The interface lives around z = -500, behind the aiming camera, seen only by "GUICamera".
"""

# Where the dialogs wait: out of the interface camera's view and of each other's dimming.
GUI_Z = -500
PARKED = {
    "OptionsDialog": (0, 40),
    "ResultsDialog": (0, -40),
    "LostLevelDialog": (0, -80),
}


def level_screen_objects(minimum_score_to_continue=15):
    """Root objects of the level screen, as YAML list items indented for `objects:`."""
    out = ["  # The level screen (tools/levelgen/level_screen.py).",
           "  - prefab: Level/LevelScreen"]
    for name, (x, y) in PARKED.items():
        out.append(f"  - prefab: Level/{name}\n"
                   f"    transform: {{position: [{x}, {y}, {GUI_Z}]}}")
        if name == "ResultsDialog":
            out.append("    components:\n"
                       "      EndLevelDialogController: "
                       f"{{minimumScoreToContinue: {minimum_score_to_continue}}}")
    out.append(f"  - prefab: Level/TutorialDialog\n"
               f"    transform: {{position: [0, 0, {GUI_Z}]}}")
    out.append("  - prefab: MusicManager\n"
               "  - name: AdMobController\n"
               "    components:\n"
               "      AdMobController: {}\n"
               "  - name: AdsController\n"
               "    components:\n"
               "      AdsController: {}")
    return "\n".join(out) + "\n"
