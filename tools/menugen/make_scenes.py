#!/usr/bin/env python3
"""Writes the menu scenes: StartScene, LoadingScene and TitleScene (assets/scenes/).

The title's backdrop is a small 3D range (ground, targets, trees, a flag, clouds) on its own
layer, drawn by its own slowly circling camera under the interface camera. Run again after a
change here; the output is committed.
"""
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCENES = os.path.join(ROOT, "assets", "scenes")
FONT = "fonts/LeagueSpartan-Bold.otf"
INK = '"#3A2A22"'
WHITE = '"#FFFFFF"'
BACKDROP_LAYER = 12
# Everything but the clipped window layer (9) and the backdrop.
# The flat backdrop's sprite sits on TransparentFX (1), drawn only by its own camera under the rest.
FLAT_LAYER = 1
GUI_MASK = -1 ^ (1 << FLAT_LAYER) ^ (1 << 9) ^ (1 << BACKDROP_LAYER)


def text(name, s, pos, size, color=INK, extra="", anchor="MiddleCenter", alignment="Center"):
    return (f"- name: {name}\n  transform: {{position: [{pos[0]}, {pos[1]}, {pos[2]}]}}\n"
            f"  components:\n    TextMesh: {{text: \"{s}\", fontSize: 10, characterSize: {size}, "
            f"anchor: {anchor}, alignment: {alignment}, color: {color}, font: {FONT}{extra}}}\n")


def indent(block, n):
    pad = " " * n
    return "".join(pad + line if line.strip() else line for line in block.splitlines(True))


def links(**dirs):
    out = []
    for d in ("Left", "Right", "Up", "Down"):
        targets = dirs.get(d.lower())
        if targets:
            out.append(f"tabbing{d}: [" + ", ".join("{ref: %s}" % t for t in targets) + "]")
    return out


def button(name, kind, pos, controller, label=None, face=None, icon=None, scale=1.0,
           nav=None, active=True, comp="GenericButton", bid=None):
    lines = [f"- prefab: ui/{kind}", f"  name: {name}", f"  id: {bid or name}"]
    if not active:
        lines.append("  active: false")
    lines.append(f"  transform: {{position: [{pos[0]}, {pos[1]}, {pos[2] if len(pos) > 2 else 0}], scale: {scale}}}")
    lines.append("  components:")
    if face:
        lines.append(f"    SpriteRenderer: {{texture: ui/{face}.png}}")
    lines.append(f"    {comp}:")
    lines.append(f"      mController: {{ref: {controller}}}")
    if label:
        lines.append(f"      mLabel: \"{label}\"")
    for l in links(**(nav or {})):
        lines.append("      " + l)
    if icon:
        key = "Badge/Icon" if kind == "Toggle" else "Icon"
        lines.append("  overrides:")
        lines.append(f"    {key}: {{components: {{SpriteRenderer: {{texture: ui/{icon}.png}}}}}}")
    return "\n".join(lines) + "\n"


def gui_camera():
    return (f"- name: GUICamera\n  tag: MainCamera\n  transform: {{position: [0, 0, -10]}}\n"
            f"  components:\n    Camera: {{orthographic: true, orthographicSize: 5, clearFlags: Depth, "
            f"depth: 1, cullingMask: {GUI_MASK}, nearClipPlane: 0.3, farClipPlane: 100}}\n")


def flat_background():
    return ("- name: Background Camera\n  transform: {position: [0, 0, -10]}\n  components:\n    Camera: {orthographic: true, "
            "orthographicSize: 5, clearFlags: SolidColor, backgroundColor: \"#3D8BFD\", depth: -1, "
            f"cullingMask: {1 << FLAT_LAYER}}}\n"
            "- name: Backdrop\n  layer: TransparentFX\n  transform: {position: [0, 0, 5], scale: 1.6}\n  components:\n"
            "    SpriteRenderer: {texture: ui/bg.png}\n")


def progress_bar(name, pos, label_id):
    return f"""- name: {name}
  id: {name}
  transform: {{position: [{pos[0]}, {pos[1]}, 0], scale: 1.0}}
  components:
    ProgressBar: {{fill: {{ref: {name}/Fill}}, label: {{ref: {label_id}}}, labelPrefix: "Loading  ", fullLength: 6, minValue: 0, maxValue: 1}}
  children:
    - name: Track
      transform: {{position: [0, 0, 0.05]}}
      components:
        SpriteRenderer: {{texture: ui/bar_track.png}}
    - name: Fill
      transform: {{position: [-3, 0, 0], scale: [0.0001, 1, 1]}}
      components:
        SpriteRenderer: {{texture: ui/bar_fill.png}}
"""


def header(comment):
    return "".join("# " + l + "\n" if l else "#\n" for l in comment.split("\n")) + "# Written by tools/menugen/make_scenes.py.\nobjects:\n"


def managers():
    return "- name: Util\n  components:\n    Util: {}\n- prefab: SoundFxManager\n- prefab: MusicManager\n"


def emblem():
    # A small target on a patch of grass, turning while the bar fills. It also readies the
    # lit and shadowed drawing the title's range needs, so its first frame is not the slow one.
    b = ("- name: EmblemCamera\n  transform: {position: [0, 2.2, -10], rotation: [6, 0, 0]}\n  components:\n"
         f"    Camera: {{fieldOfView: 30, depth: 0, clearFlags: Depth, cullingMask: {1 << BACKDROP_LAYER}, "
         "rect: [0.7, 0.04, 0.27, 0.32]}\n")
    b += ("- name: EmblemSun\n  transform: {rotation: [42, 35, 0]}\n  components:\n"
          "    Light: {intensity: 1.15, shadows: Soft, shadowStrength: 0.55}\n")
    spin = "    Spinner: {degreesPerSecond: 45}\n"
    parts = target("Board", (0, 1.4, 0), 0)
    parts += obj("Grass", (0, 0, 0), "disc", "ground", (5, 5, 1), rot=(90, 0, 0))
    parts += obj("Bale", (1.6, 0.45, 0.6), "cylinder", "gameplay/straw", (0.9, 0.45, 0.9), rot=(0, 0, 90))
    parts += obj("Bush", (-1.7, 0.6, 0.8), "sphere", "gameplay/leaves", (1.2, 1.2, 1.2))
    parts += obj("Puff", (-1.4, 2.6, 1.5), "sphere", "menus/cloud", (0.9, 0.6, 0.7))
    b += group("Emblem", (0, 0, 0), parts, extra=spin)
    return b


def start_scene():
    body = managers() + flat_background() + gui_camera() + emblem()
    body += ("- name: Logo\n  transform: {position: [0, 1.2, 0], scale: 0.95}\n  components:\n"
             "    SpriteRenderer: {texture: ui/logo.png}\n")
    body += text("LoadingLabel", "Loading", (0, -2.6, 0), 0.42, WHITE)
    body += progress_bar("ProgressBar", (0, -1.7), "LoadingLabel")
    body += ("- name: ScreenController\n  components:\n    FirstScreenController:\n"
             "      progressBar: {ref: ProgressBar}\n")
    return header("The first scene: on a first start the consent question, then 40 frames, then\n"
                  "the title loads in the background while the bar fills.") + indent(body, 2)


def loading_scene():
    body = flat_background() + gui_camera() + emblem()
    body += ("- name: Logo\n  transform: {position: [0, 1.4, 0], scale: 0.7}\n  components:\n"
             "    SpriteRenderer: {texture: ui/logo.png}\n")
    body += text("LoadingLabel", "Loading", (0, -2.5, 0), 0.42, WHITE)
    body += progress_bar("ProgressBar", (0, -1.6), "LoadingLabel")
    body += ("- name: ScreenController\n  components:\n    LoadingScreenController:\n"
             "      progressBar: {ref: ProgressBar}\n")
    return header("The pass-through loading scene: a few frames (longer while an interstitial is up),\n"
                  "then LoadingScreenController.nextSceneName loads in the background.") + indent(body, 2)


# ---- The title's 3D range ----

def obj(name, pos, mesh, material, scale=1, rot=(0, 0, 0), extra="", children=""):
    s = f"[{scale[0]}, {scale[1]}, {scale[2]}]" if isinstance(scale, tuple) else scale
    out = (f"- name: {name}\n  layer: Backdrop\n  transform: {{position: [{pos[0]}, {pos[1]}, {pos[2]}], "
           f"rotation: [{rot[0]}, {rot[1]}, {rot[2]}], scale: {s}}}\n  components:\n")
    if mesh:
        out += f"    MeshFilter: {{mesh: builtin/{mesh}}}\n    MeshRenderer: {{material: materials/{material}.yaml}}\n"
    out += extra
    if children:
        out += "  children:\n" + indent(children, 4)
    return out


def group(name, pos, children, extra="", rot=(0, 0, 0)):
    out = (f"- name: {name}\n  layer: Backdrop\n  transform: {{position: [{pos[0]}, {pos[1]}, {pos[2]}], "
           f"rotation: [{rot[0]}, {rot[1]}, {rot[2]}]}}\n")
    if extra:
        out += "  components:\n" + extra
    return out + "  children:\n" + indent(children, 4)


def target(name, pos, yaw):
    parts = obj("Face", (0, 0, -0.26), "disc", "target", (2.2, 2.2, 1))
    parts += obj("Boss", (0, 0, 0), "cylinder", "wood", (2.3, 0.25, 2.3), rot=(90, 0, 0))
    parts += obj("Leg Left", (-0.8, -0.9, 0.35), "box", "wood", (0.12, 1.2, 0.12), rot=(-12, 0, 0))
    parts += obj("Leg Right", (0.8, -0.9, 0.35), "box", "wood", (0.12, 1.2, 0.12), rot=(-12, 0, 0))
    return group(name, pos, parts, rot=(0, yaw, 0))


def tree(name, pos, size):
    parts = obj("Trunk", (0, 1.3 * size, 0), "cylinder", "wood", (0.45 * size, 1.3 * size, 0.45 * size))
    parts += obj("Crown", (0, 4 * size, 0), "sphere", "gameplay/leaves", (3.4 * size, 3.8 * size, 3.4 * size))
    parts += obj("Crown Top", (0.4 * size, 5.3 * size, -0.2 * size), "sphere", "gameplay/leaves_light",
                 (2.2 * size, 2.4 * size, 2.2 * size))
    return group(name, pos, parts)


def cloud(name, pos, speed, size):
    puffs = ""
    for i, (dx, dy, s) in enumerate([(0, 0, 1.0), (1.3, -0.2, 0.8), (-1.2, -0.3, 0.75), (0.5, 0.5, 0.7)]):
        puffs += obj(f"Puff {i}", (dx * size, dy * size, 0), "sphere", "menus/cloud",
                     (2.2 * s * size, 1.5 * s * size, 1.8 * s * size))
    drift = f"    CloudDrift: {{speed: {speed}, minX: -70, maxX: 70}}\n"
    return group(name, pos, puffs, extra=drift)


def flag(pos):
    pole = obj("Pole", (0, 3, 0), "cylinder", "wood", (0.12, 3, 0.12))
    strips = ""
    n = 6
    w = 0.45
    # Each strip hangs from the end of the one before it: the wave runs down the cloth.
    inner = ""
    for i in reversed(range(n)):
        body = obj("Cloth", (w / 2, 0, 0), "box", "menus/flag", (w, 1.4, 0.04))
        if inner:
            body += indent_child(inner, w)
        inner = f"- name: Strip {i}\n  layer: Backdrop\n  transform: {{position: [0, 0, 0]}}\n  children:\n" + indent(body, 4)
    wave = "    FlagWave: {amplitude: 16, frequency: 0.9, phaseStep: 0.8}\n"
    cloth = (f"- name: Flag\n  layer: Backdrop\n  transform: {{position: [0.1, 5.2, 0]}}\n  components:\n{wave}"
             f"  children:\n" + indent(inner, 4))
    return group("Flagpole", pos, pole + cloth)


def indent_child(child, offset):
    # The next strip sits at the far edge of this one.
    return child.replace("transform: {position: [0, 0, 0]}", f"transform: {{position: [{offset}, 0, 0]}}", 1)


def backdrop():
    b = ("- name: BackdropCamera\n  transform: {position: [0, 5, -6]}\n  components:\n"
         f"    Camera: {{fieldOfView: 50, farClipPlane: 400, depth: -1, cullingMask: {1 << BACKDROP_LAYER}}}\n"
         "    OrbitCamera: {target: [0, 2.2, 18], radius: 24, height: 3.2, degreesPerSecond: 2.5, startAngle: 192, sweepDegrees: 30}\n")
    b += ("- name: Sun\n  transform: {rotation: [42, 35, 0]}\n  components:\n"
          "    Light: {intensity: 1.15, shadows: Soft, shadowStrength: 0.55}\n")
    b += obj("Ground", (0, 0, 0), "terrain", "ground")
    b += target("Near Target", (-3, 1.4, 12), -8)
    b += target("Middle Target", (2.5, 1.4, 18), 6)
    b += target("Far Target", (-0.5, 1.4, 26), 0)
    for i, (x, z, s) in enumerate([(-12, 20, 1.0), (-9, 30, 1.2), (11, 24, 1.1), (14, 12, 0.9),
                                   (7, 34, 1.3), (-22, 22, 1.0), (-3, 34, 1.3), (14, 31, 1.0)]):
        b += tree(f"Tree {i}", (x, 0, z), s)
    b += obj("Hay Bale", (5.5, 0.6, 11), "cylinder", "gameplay/straw", (1.2, 0.6, 1.2), rot=(0, 0, 90))
    b += obj("Arrow Crate", (-6, 0.45, 10), "box", "wood", (1.4, 0.9, 0.9), rot=(0, 20, 0))
    b += flag((6.5, 0, 20))
    for i, (x, y, z, sp, s) in enumerate([(-30, 16, 60, 0.9, 2.2), (5, 19, 70, 0.6, 2.8), (35, 15, 55, 0.8, 2.0),
                                          (-55, 20, 80, 0.5, 3.0), (55, 18, 75, 0.7, 2.4), (-10, 14, 45, 1.0, 1.6)]):
        b += cloud(f"Cloud {i}", (x, y, z), sp, s)
    return b


def title_scene():
    S = "screen"
    B = "titleBoard"
    body = managers()
    body += "- name: AdMobController\n  components:\n    AdMobController: {}\n"
    body += "- name: AdsController\n  components:\n    AdsController: {}\n"
    body += backdrop() + gui_camera()
    body += ("- name: Fader\n  transform: {position: [0, 0, -2], scale: [60, 40, 1]}\n  components:\n"
             "    SpriteRenderer: {texture: ui/dim.png, color: [1, 1, 1, 0]}\n"
             "    SpriteFaderScript: {targetColor: [1, 1, 1, 0.55], tweenDuration: 0.12, delayInBetween: 0.05}\n")
    body += ("- name: ScreenController\n  id: screen\n  tag: GameController\n  components:\n"
             "    TitleScreenController: {musicAudioClip: music/title.wav}\n    BackKeyCloser: {}\n")

    # The title board: the logo, the two ways to play, the corner icons and the bottom row.
    logo = ("- name: TitlePlane\n  id: TitlePlane\n  transform: {position: [0, 3.3, 0]}\n  components:\n"
            "    BoxCollider2D: {size: [7.6, 3.2], offset: [0, -0.45]}\n  children:\n"
            "    - name: Logo\n      transform: {position: [0, -0.55, 0], scale: 0.92}\n      components:\n"
            "        SpriteRenderer: {texture: ui/logo.png}\n")
    plane = button("PlayButton", "IconTextButton", (0, -1.5), S, "Play", "button_orange", "icon_play", 1.05,
                   {"down": ["GalleryButton"], "up": ["SoundToggle", "HelpIcon"], "left": ["HelpIcon"],
                    "right": ["InfoIcon"]})
    plane += button("GalleryButton", "Button", (0, -3.0), S, "Target gallery", "button_blue",
                    None, 0.95, {"up": ["PlayButton"], "down": ["GDPRButton"], "left": ["HelpIcon"],
                                      "right": ["QuitIcon"]})
    plane += "  overrides:\n    Text: {components: {TextMesh: {characterSize: 0.46}}}\n"
    plane += text("GalleryLine", "A second mode: moving targets, 15 stages", (0, -3.78, 0), 0.3, WHITE)
    buttons = "- name: ButtonsPlane\n  id: ButtonsPlane\n  transform: {position: [0, 2.5, 0]}\n  children:\n" + indent(plane, 4)
    bottom_row = button("GDPRButton", "Button", (0, 0.55), S, "Ad choices", "button_green", None, 0.5,
                        {"up": ["GalleryButton"]})
    for i, (n, icon) in enumerate([("LoginGameServiceButton", "icon_play"), ("LeaderboardButton", "icon_star"),
                                   ("AchievementButton", "icon_check")]):
        bottom_row += button(n, "IconButton", (-4 + 1.3 * i, 0.7), S, None, "button_round_green", icon, 0.7)
    bottom_row += text("Version", "v0.1", (0, 0.12, 0), 0.22, '"#FFFFFFB0"')
    bottom = "- name: BottomPlane\n  id: BottomPlane\n  transform: {position: [0, -5, 0]}\n  children:\n" + indent(bottom_row, 4)
    icons = button("HelpIcon", "IconButton", (-6, 2.9, 0), B, None, "button_round_blue", "icon_help", 1.0,
                   {"right": ["SoundToggle"], "down": ["PlayButton"]})
    icons += button("SoundToggle", "Toggle", (-3.5, 2.9, 0), B, None, None, "icon_sound", 1.0,
                    {"left": ["HelpIcon"], "right": ["InfoIcon"], "down": ["PlayButton"]}, comp="SoundToggleButton")
    icons = icons.replace("  overrides:\n    Badge/Icon:", "  overrides:\n    Label: {components: {TextMesh: {text: Sound, color: \"#FFFFFF\"}}}\n    Badge/Icon:")
    icons += button("InfoIcon", "IconButton", (4.6, 2.9, 0), B, None, "button_round_blue", "icon_info", 1.0,
                    {"left": ["SoundToggle"], "right": ["QuitIcon"], "down": ["PlayButton"]})
    icons += button("QuitIcon", "IconButton", (6, 2.9, 0), B, None, "button_round_red", "icon_close", 1.0,
                    {"left": ["InfoIcon"], "down": ["PlayButton"]})
    body += ("- name: TitleBoard\n  id: titleBoard\n  components:\n    TitleBoardController: {}\n"
             "    ButtonController: {}\n  children:\n" + indent(logo + buttons + bottom + icons, 4))

    # Help: how a level plays.
    help_lines = ("Turn the bow with the joystick, the arrow keys or a pad.\\n"
                  "Hold to draw: the view zooms in. Let go to shoot.\\n"
                  "The wind pushes every arrow sideways: aim into it.\\n\\n"
                  "Three arrows a level. Every 15 points earns a star;\\n"
                  "score enough and the next level opens.")
    help_children = board_panel("How to play", help_lines)
    help_children += button("HomeButton", "IconButton", (0, -3.1, -0.3), "helpBoard", None, "button_round_orange",
                            "icon_home", 0.95, bid="helpHome")
    body += ("- name: HelpBoard\n  id: helpBoard\n  transform: {position: [0, -12, -1]}\n  components:\n"
             "    HelpBoardController: {}\n    ButtonController: {}\n  children:\n" + indent(help_children, 4))

    info_lines = ("Windshot, version 0.1.\\n"
                  "A small archery game: 70 levels, and a target gallery.\\n\\n"
                  "Everything in it, the art, the sounds and the music,\\n"
                  "was made by the studio. Thanks for playing!")
    info_children = board_panel("About", info_lines)
    info_children += button("HomeButton", "IconButton", (-1.6, -3.1, -0.3), "infoBoard", None,
                            "button_round_orange", "icon_home", 0.95, {"right": ["PrivacyButton"]}, bid="infoHome")
    info_children += button("PrivacyButton", "Button", (1.2, -3.1, -0.3), "infoBoard", "Privacy", "button_green",
                            None, 0.6, {"left": ["infoHome"]})
    body += ("- name: InfoBoard\n  id: infoBoard\n  active: false\n  transform: {position: [0, -14, -1]}\n"
             "  components:\n    InfoBoardController: {}\n    ButtonController: {}\n  children:\n"
             + indent(info_children, 4))

    # Level select: a top bar with the way back, the pages of level buttons, a hint below.
    top = ("- name: WorldScrollingPlaneTopBar\n  transform: {position: [0, 5, -0.5]}\n  components:\n"
           "    BoxCollider2D: {size: [60, 1.5], offset: [0, -0.75]}\n  children:\n"
           "    - name: Band\n      transform: {position: [0, -0.85, 0.05], scale: [40, 1, 1]}\n      components:\n"
           "        SpriteRenderer: {texture: ui/top_bar.png}\n"
           + indent(text("HeaderText", "Choose a level", (0, -0.72, 0), 0.62), 4)
           + indent(button("HomeButton", "IconButton", (-6.1, -0.72, -0.05), "levelBoard", None,
                           "button_round_blue", "icon_home", 0.7, bid="levelHome"), 4)
           + "    - prefab: Menus/CarrotCounter\n      name: Carrots\n      transform: {position: [5.55, -0.72, 0]}\n")
    level = SHADE + top
    level += ("- prefab: Menus/LevelPages\n  transform: {position: [0, 3.5, 0]}\n  components:\n"
              "    ScrollingPlane: {bottomBar: {ref: WorldScrollingPlaneBottomBar}}\n")
    bottom_bar = ("- name: WorldScrollingPlaneBottomBar\n  id: WorldScrollingPlaneBottomBar\n"
                  "  transform: {position: [0, -4.6, -0.5]}\n  components:\n"
                  "    BoxCollider2D: {size: [60, 0.8]}\n  children:\n"
                  + indent(text("TV", "Arrows choose a level   OK plays it   Back returns", (0, 0, 0), 0.3), 4)
                  + indent(text("NonTV", "Swipe for more levels   Tap one to play", (0, 0, 0), 0.3), 4))
    level += bottom_bar
    body += ("- name: LevelSelectBoard\n  id: levelBoard\n  components:\n    LevelSelectBoardController:\n"
             "      cantPlayLevelDialog: {ref: CantPlayLevelDialog}\n"
             "    ButtonController: {}\n  children:\n" + indent(level, 4))
    # Shown (with a punch) when signing in to the game services fails; off at start.
    body += ("- name: CantLoginToGameServiceslDialog\n  transform: {position: [0, -2.6, -0.8], scale: 0.55}\n"
             "  components:\n    SpriteRenderer: {texture: ui/panel.png}\n  children:\n"
             + indent(text("Title", "Game services", (0, 2.75, -0.1), 0.72, WHITE), 4)
             + indent(text("Text", "Could not sign in to the game services.\\nPlease try again later.",
                           (0, -0.35, -0.1), 0.5, INK, ", lineSpacing: 1.2"), 4))
    body += "- prefab: Menus/CantPlayLevelDialog\n"
    body += "- prefab: PromoPopup\n"
    # Hides the game-service buttons while no service is connected (the adapter is inert).
    body += "- prefab: GameServicesManager\n"
    return header("The title: the logo over a slowly circling 3D range, Play (the level select board),\n"
                  "the target gallery, help, info, sound, quit and the ad choices; the boards take\n"
                  "the title's place behind a short fade.") + indent(body, 2)


SHADE = ("- name: Shade\n  transform: {position: [0, 0, 3], scale: [400, 300, 1]}\n  components:\n"
         "    SpriteRenderer: {texture: ui/dim.png, color: [1, 1, 1, 0.55]}\n")


def board_panel(title, lines):
    return (SHADE + "- name: Panel\n  transform: {position: [0, 0, 0.2], scale: 1.0}\n  components:\n"
            "    SpriteRenderer: {texture: ui/panel.png}\n    BoxCollider2D: {size: [9.6, 6.6]}\n"
            + text("Title", title, (0, 2.75, 0.1), 0.72, WHITE)
            + text("Body", lines, (0, 0.1, 0.1), 0.36, INK, ", lineSpacing: 1.25"))


def main():
    for name, make in (("StartScene", start_scene), ("LoadingScene", loading_scene),
                       ("TitleScene", title_scene)):
        with open(os.path.join(SCENES, name + ".yaml"), "w") as f:
            f.write(make())


if __name__ == "__main__":
    main()
