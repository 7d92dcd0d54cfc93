#!/usr/bin/env python3
"""Plays the levels through the automation protocol as a careful player would, and prints the
stars and the score of each.

It reads what a player sees: where the main target is, the wind (the HUD shows its strength
and side) and the weather line, which says "HEAVY AIR" or "THIN AIR" when gravity is not the
usual (it guesses how much from that). It aims only through the player's input: the aim axes
("Horizontal", "Vertical", the stick or arrow keys) and a held key (Space) to draw and
release. It holds over for the drop and aims into the wind, corrects each arrow by where the
last one landed, and times moving targets: it watches one first, learns its period and where
it turns, and lets go so that the arrow arrives as the target turns (where it is slowest).

Like a player it is not exact: each shot leaves the mark by a small angle (--steadiness, in
degrees, the spread of a steady hand), it judges a level's wind drift within about a tenth
at first, and its release on a moving target comes up to two frames late. These come from a
random source seeded per level, so a run repeats exactly.

    python3 tools/levelbot/levelbot.py --game build/release/app/windshot [--levels 1-70]

It plays the game's own flow: a place's first level starts from its scene load (the level
screen starts it), a tutorial that opens is closed with Escape, and after the results have
counted the bot reads the stars they give and presses Continue for the next level of the
scene.

Exits 1 if a level earns no star (or the game does not answer), 0 otherwise.
"""
import argparse
import json
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

FRAME = 1.0 / 30
ARROW_SPEED = 60.0  # the arrow leaves the bow at 60 m/s
SPACE = 32
ESCAPE = 27
POINTS_PER_STAR = 15
LEARNING = 0.7  # how much of the last hit's error the next aim takes back


class GameError(RuntimeError):
    pass


class Game:
    """The game as a process, one request and one answer a line."""

    def __init__(self, exe, assets=None, seed=7):
        self.data = tempfile.mkdtemp(prefix="levelbot-")
        args = [exe, "--headless", "--automation", "--data-dir", self.data, "--seed", str(seed)]
        if assets:
            args += ["--assets", assets]
        env = dict(os.environ, ALSOFT_DRIVERS="null", SDL_AUDIODRIVER="dummy")
        self.proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, bufsize=1, env=env)
        self.time = 0.0

    def ask(self, **request):
        self.proc.stdin.write(json.dumps(request) + "\n")
        self.proc.stdin.flush()
        line = self.proc.stdout.readline()
        if not line:
            raise GameError(f"the game stopped answering at {request}")
        answer = json.loads(line)
        if not answer.get("ok"):
            raise GameError(f"{request} -> {answer.get('error')}")
        if "time" in answer:
            self.time = answer["time"]
        return answer

    def step(self, frames=1):
        return self.ask(cmd="step", frames=frames)

    def get(self, path, component, field):
        return self.ask(cmd="get", path=path, component=component, field=field)["value"]

    def controller(self, field):
        return self.get("GameController", "GameController", field)

    def find(self, **query):
        return self.ask(cmd="find", **query)["objects"]

    def close(self):
        try:
            self.ask(cmd="quit")
        except (GameError, BrokenPipeError, OSError):
            pass
        self.proc.wait(timeout=10)
        shutil.rmtree(self.data, ignore_errors=True)


def wrap180(a):
    return (a + 180.0) % 360.0 - 180.0


class Player:
    def __init__(self, game, verbose=False, steadiness=0.1, seed=7):
        self.game = game
        self.verbose = verbose
        self.steadiness = steadiness
        self.seed = seed
        self.rng = random.Random(seed)
        self.stick = (0.0, 0.0)
        self.sensitivity = 1.0
        self.ads_closed = 0

    # ---- what the player looks at ----

    def target_path(self):
        found = self.game.find(name="MainTarget")
        if len(found) != 1:
            raise GameError(f"{len(found)} main targets in play")
        return found[0]["path"]

    def position(self, path):
        return self.game.get(path, "Transform", "position")

    # ---- aiming through the axes ----

    def aim_angles(self):
        e = self.game.get("AimCamera", "Transform", "localEulerAngles")
        return wrap180(e[0]), wrap180(e[1])

    def nudge(self, want_pitch, want_yaw):
        """Sets the stick for one frame towards the wanted angles; false when already there."""
        pitch, yaw = self.aim_angles()
        d_yaw, d_pitch = wrap180(want_yaw - yaw), wrap180(want_pitch - pitch)
        there = abs(d_yaw) < 0.004 and abs(d_pitch) < 0.004
        h = 0.0 if there else max(-1.0, min(1.0, d_yaw / (2 * self.sensitivity)))
        v = 0.0 if there else max(-1.0, min(1.0, -d_pitch / self.sensitivity))
        if (h, v) != self.stick:
            self.game.ask(cmd="axis", name="Horizontal", value=h)
            self.game.ask(cmd="axis", name="Vertical", value=v)
            self.stick = (h, v)
        return not there

    def steer(self, want_pitch, want_yaw, frames=90):
        """Turns the view with the stick until it looks at the wanted angles, like a thumb
        easing onto the mark."""
        for _ in range(frames):
            if not self.nudge(want_pitch, want_yaw):
                break
            self.game.step()
        self.release_stick()

    def hold_on(self, want, frames):
        """Runs frames while keeping the aim on the mark (the view may drift while drawing)."""
        for _ in range(frames):
            self.nudge(*want)
            self.game.step()
        self.release_stick()

    def release_stick(self):
        if self.stick != (0.0, 0.0):
            self.game.ask(cmd="axis", name="Horizontal", value=0)
            self.game.ask(cmd="axis", name="Vertical", value=0)
            self.stick = (0.0, 0.0)

    def angles_to(self, camera, point):
        dx, dy, dz = (point[i] - camera[i] for i in range(3))
        yaw = math.degrees(math.atan2(dx, dz))
        pitch = -math.degrees(math.atan2(dy, math.hypot(dx, dz)))
        return pitch, yaw

    def aim_point(self, centre, camera, wind, gravity, correction):
        distance = math.hypot(centre[0] - camera[0], centre[2] - camera[2])
        t = distance / ARROW_SPEED
        # The flight pulls g down and wind / 20 sideways (the arrow's mass is 20).
        return [centre[0] - 0.5 * (wind * self.wind_judgement / 20.0) * t * t + correction[0],
                centre[1] - 0.5 * gravity * t * t + correction[1], centre[2]]

    def shaky(self, want):
        """The mark as the hand holds it: off by a small random angle."""
        return (want[0] + self.rng.gauss(0, self.steadiness),
                want[1] + self.rng.gauss(0, self.steadiness))

    @staticmethod
    def gravity_from_weather(weather):
        """What the weather line tells a player about the drop."""
        w = weather.upper()
        if "HEAVY" in w:
            return -15.0
        if "THIN" in w or "LIGHT AIR" in w:
            return -6.0
        return -9.8

    # ---- moving targets ----

    def watch(self, path, seconds):
        """Samples the target each frame; answers (game time, position) pairs."""
        samples = []
        for _ in range(int(seconds / FRAME)):
            self.game.step()
            samples.append((self.game.time, self.position(path)))
        return samples

    @staticmethod
    def learn_motion(samples):
        """The axis it moves along, its period and the times and places where it turns."""
        ranges = [max(p[i] for _, p in samples) - min(p[i] for _, p in samples) for i in range(3)]
        axis = max(range(3), key=lambda i: ranges[i])
        if ranges[axis] < 0.02:
            return None
        turns = []
        for k in range(1, len(samples) - 1):
            a, b, c = (samples[k + j][1][axis] for j in (-1, 0, 1))
            if (b - a) * (c - b) < 0 or (b != a and c == b):
                # Refine the turning time with a parabola through the three samples.
                denom = a - 2 * b + c
                off = 0.5 * (a - c) / denom if denom else 0.0
                dt = samples[k + 1][0] - samples[k][0]
                turns.append((samples[k][0] + off * dt, samples[k][1], b > a))
        # Drop repeats of a turn seen on two neighbouring samples.
        merged = []
        for t in turns:
            if merged and t[2] == merged[-1][2] and t[0] - merged[-1][0] < 0.2:
                continue
            merged.append(t)
        if len(merged) < 2:
            return None
        # It turns twice a cycle, at one end and then the other.
        period = 2 * (merged[-1][0] - merged[0][0]) / (len(merged) - 1)
        return dict(axis=axis, period=period, turn=merged[-1][0], place=merged[-1][1])

    # ---- one level ----

    def active(self, path):
        found = self.game.find(path=path, includeInactive=True)
        return bool(found) and found[0].get("activeInHierarchy", False)

    def dialog_up(self):
        return self.game.ask(cmd="get", static="GenericDialogController.isDialogVisible")["value"]

    def close_ad(self):
        """A full-screen ad: wait for its close button, then close it (Escape), as a player
        does."""
        g = self.game
        if not g.ask(cmd="call", static="AdNetwork", method="IsFullScreenOpen")["value"]:
            return
        for _ in range(900):
            if g.ask(cmd="call", static="AdNetwork", method="CloseCountdown")["value"] <= 0:
                break
            g.step()
        g.ask(cmd="key", code=ESCAPE, state="tap")
        g.step(2)
        self.ads_closed += 1

    def attend(self, frames=0):
        """Looks up for a moment (a tutorial may open), closes an ad or a dialog that came up,
        and waits until the game plays on."""
        g = self.game
        for _ in range(frames):
            g.step()
            if self.dialog_up():
                break
        self.close_ad()
        for _ in range(10):
            if not self.dialog_up():
                break
            g.ask(cmd="key", code=ESCAPE, state="tap")
            g.step(3)
        for _ in range(60):
            if not self.dialog_up() and not g.controller("isPaused"):
                return
            g.step()
        raise GameError("the game stays paused")

    def play_level(self, level, continued=False):
        """Plays one level: from the scene load, or already started by the results' Continue.
        Answers the arrows' scores and the stars the results gave (None without results)."""
        g = self.game
        self.rng = random.Random(self.seed * 1000 + level)
        self.wind_judgement = 1 + self.rng.gauss(0, 0.1)
        if not continued:
            g.ask(cmd="set", static="LevelManager.levelNo", value=level)
            g.ask(cmd="load", scene=f"GameScene{(level + 9) // 10}")
        for _ in range(60):
            g.step()
            if g.controller("currentArrowNumber") == 1 and not g.controller("isShooting"):
                break
        else:
            raise GameError(f"level {level} never started")
        if g.ask(cmd="get", static="LevelManager.levelNo")["value"] != level:
            raise GameError(f"level {level} was asked for, another started")
        self.attend(30)
        self.sensitivity = g.get("AimCamera", "MouseLookArrow", "sensitivityX")
        arrows = g.get(f"Level{level}", "LevelData", "numberOfArrows")
        weather = self.game.find(path="LevelNumber/WindStat/WeatherText")[0].get("text", "")
        gravity = self.gravity_from_weather(weather)
        wind = g.controller("windSpeed")
        target = self.target_path()
        face = target + "/Face"
        camera = self.position("AimCamera")
        glance = self.watch(target, 0.3)
        motion = None
        if max(abs(glance[-1][1][i] - glance[0][1][i]) for i in range(3)) > 0.005:
            # Moving: watch it long enough for two whole cycles of the slowest target.
            motion = self.learn_motion(self.watch(target, 8.5))
        correction = [0.0, 0.0]
        last_offset = g.get(face, "TargetHitHandler", "lastImpactOffset")
        for arrow in range(1, arrows + 1):
            self.attend()
            centre = motion["place"] if motion else self.position(target)
            self.shoot(target, camera, wind, gravity, correction, motion)
            self.wait_for_rest(arrow, centre[2])
            scores = g.controller("scores")
            offset = g.get(face, "TargetHitHandler", "lastImpactOffset")
            if offset != last_offset and scores[arrow - 1] > 0:
                # Most of the way: part of the error was the hand's, not the aim's.
                correction[0] -= LEARNING * offset[0]
                correction[1] -= LEARNING * offset[1]
            else:
                self.correct_from_miss(centre, correction)
            last_offset = offset
            if self.verbose:
                print(f"  level {level} arrow {arrow}: {scores[arrow - 1]} "
                      f"correction {correction[0]:+.2f} {correction[1]:+.2f}", file=sys.stderr)
        for _ in range(200):
            if g.controller("gameState") == "gameOver":
                break
            g.step(5)
        scores = g.controller("scores")
        # The results count up, then show their buttons and the stars earned.
        for _ in range(200):
            self.close_ad()
            if self.active("ResultsDialog/RestartButton"):
                stars = g.get("ResultsDialog", "EndLevelDialogController", "numOfStarsEarned")
                return scores, stars
            g.step(5)
        return scores, None

    def continue_to(self, level):
        """Presses Continue on the results; true when it started `level` in place."""
        if not self.active("ResultsDialog/ContinueButton"):
            return False
        self.game.ask(cmd="click", path="ResultsDialog/ContinueButton")
        self.game.step(3)
        return self.game.ask(cmd="get", static="LevelManager.levelNo")["value"] == level

    def correct_from_miss(self, centre, correction):
        """A careful player watches a miss go by: where it crossed the target's distance, or
        how far short it came down."""
        seen = self.crossing
        if seen is not None:
            correction[0] -= seen[0] - centre[0]
            correction[1] -= seen[1] - centre[1]
        elif self.landed is not None:
            landed = self.landed
            scale = centre[2] / max(landed[2], 1.0)
            correction[0] -= (landed[0] - centre[0]) * scale
            correction[1] += max(0.3, centre[1] * (centre[2] - landed[2]) / centre[2] + 0.3)

    def shoot(self, target, camera, wind, gravity, correction, motion):
        g = self.game
        hold = 1.15  # the draw must last more than a second
        if motion is None:
            centre = self.position(target)
            want = self.angles_to(camera, self.aim_point(centre, camera, wind, gravity, correction))
            want = self.shaky(want)
            self.steer(*want)
            g.ask(cmd="key", code=SPACE, state="down")
            self.hold_on(want, int(hold / FRAME) + 1)
            g.ask(cmd="key", code=SPACE, state="up")
            g.step()
            return
        centre = motion["place"]
        distance = math.hypot(centre[0] - camera[0], centre[2] - camera[2])
        flight = distance / ARROW_SPEED
        want = self.shaky(self.angles_to(camera,
                                         self.aim_point(centre, camera, wind, gravity, correction)))
        # The next turn far enough ahead to aim, draw and fly.
        arrive = motion["turn"]
        while arrive - flight - hold - 1.5 < g.time:
            arrive += motion["period"]
        release = arrive - flight - FRAME + FRAME * self.rng.uniform(0, 2)
        self.steer(*want)
        while g.time + FRAME < release - hold - FRAME / 2:
            g.step()
        g.ask(cmd="key", code=SPACE, state="down")
        while g.time + FRAME < release - FRAME / 2:
            self.hold_on(want, 1)
        g.ask(cmd="key", code=SPACE, state="up")
        g.step()

    def flying_arrow(self):
        arrows = [o for o in self.game.find(name="Arrow") if o.get("tag") == "Arrow"]
        return arrows[-1]["position"] if arrows else None

    def wait_for_rest(self, arrow, plane_z):
        """Follows the arrow until the next one is ready, noting where it crossed the target's
        distance (or where it came down short)."""
        g = self.game
        self.crossing = self.landed = None
        before = self.flying_arrow()
        for frame in range(3000):
            g.step()
            if frame % 30 == 29:
                self.close_ad()
            if self.crossing is None:
                now = self.flying_arrow()
                if now is not None:
                    if before is not None and before[2] < plane_z <= now[2]:
                        u = (plane_z - before[2]) / max(now[2] - before[2], 1e-6)
                        self.crossing = [before[i] + u * (now[i] - before[i]) for i in range(3)]
                    self.landed = now
                    before = now
            if g.controller("currentArrowNumber") > arrow or g.controller("gameState") == "gameOver":
                return
        raise GameError(f"arrow {arrow} never came to rest")


def parse_levels(text):
    out = []
    for part in text.split(","):
        if "-" in part:
            a, b = part.split("-")
            out += range(int(a), int(b) + 1)
        else:
            out.append(int(part))
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--game", required=True, help="the windshot executable")
    ap.add_argument("--assets", help="the asset folder (default: the game's own)")
    ap.add_argument("--levels", default="1-70", help="levels to play, e.g. 1-10,15")
    ap.add_argument("--seed", type=int, default=7)
    ap.add_argument("--steadiness", type=float, default=0.1,
                    help="the spread of the aim, degrees (0: a perfect hand)")
    ap.add_argument("--expect-curve", action="store_true",
                    help="also fail unless the last place played scores fewer points an arrow "
                         "than the first")
    ap.add_argument("--verbose", action="store_true", help="every arrow on standard error")
    args = ap.parse_args()
    game = Game(args.game, args.assets, args.seed)
    player = Player(game, args.verbose, args.steadiness, args.seed)
    started = time.monotonic()
    failed = []
    by_place = {}
    try:
        levels = parse_levels(args.levels)
        continued = False
        for i, level in enumerate(levels):
            how = "continued" if continued else "loaded"
            scores, stars = player.play_level(level, continued)
            total = sum(scores)
            if stars is None:
                stars = min(3, total // POINTS_PER_STAR)
            # The next level of the same scene starts from the results' Continue, as a player
            # goes on; another scene's first level is loaded as the level buttons do.
            nxt = levels[i + 1] if i + 1 < len(levels) else None
            continued = (nxt == level + 1 and (nxt - 1) // 10 == (level - 1) // 10
                         and player.continue_to(nxt))
            by_place.setdefault((level + 9) // 10, []).append((total, len(scores)))
            print(f"level {level:2d}  stars {stars}  score {total:3d}  arrows {scores}  ({how})",
                  flush=True)
            if stars == 0:
                failed.append(level)
    except GameError as e:
        print(f"levelbot: {e}", file=sys.stderr)
        game.close()
        return 1
    game.close()
    for place, results in sorted(by_place.items()):
        points = sum(t for t, _ in results)
        print(f"GameScene{place}: mean score {points / len(results):.1f}, "
              f"{points / sum(n for _, n in results):.1f} points an arrow, "
              f"over {len(results)} levels")
    print(f"played {sum(len(t) for t in by_place.values())} levels in "
          f"{time.monotonic() - started:.1f} s, closing {player.ads_closed} full-screen ad(s)")
    if failed:
        print(f"levelbot: no star in level(s) {', '.join(map(str, failed))}", file=sys.stderr)
        return 1
    if args.expect_curve and len(by_place) > 1:
        def per_arrow(results):
            return sum(t for t, _ in results) / sum(n for _, n in results)
        first, last = by_place[min(by_place)], by_place[max(by_place)]
        if per_arrow(last) >= per_arrow(first):
            print("levelbot: the last place scores as well as the first: no curve", file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
