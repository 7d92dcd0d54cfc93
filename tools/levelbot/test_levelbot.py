#!/usr/bin/env python3
"""What the bot learns from watching a moving target: its period and where and when it turns,
for each kind of motion the levels use, sampled at the game's frame rate from any phase.

    python3 tools/levelbot/test_levelbot.py
"""
import math
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from levelbot import FRAME, Player  # noqa: E402


def smooth_pingpong(t, half):
    """A two-key smooth ping-pong from -1 to 1 and back, as the clips play."""
    u = (t % (2 * half)) / half
    u = u if u <= 1 else 2 - u
    return -1 + 2 * (u * u * (3 - 2 * u))


def samples(position, seconds, start):
    return [(start + k * FRAME, position(start + k * FRAME)) for k in range(int(seconds / FRAME))]


CASES = [
    # name, period, position at time t
    ("slow slide", 7.0, lambda t: [2.5 * smooth_pingpong(t, 3.5), 1.5, 16]),
    ("fast slide", 4.2, lambda t: [4 * smooth_pingpong(t, 2.1), 1.5, 60]),
    ("bob", 2.6, lambda t: [0, 1.4 + 0.5 * smooth_pingpong(t, 1.3), 34]),
    ("swing", 3.8, lambda t: [3 * math.sin(math.radians(28 * smooth_pingpong(t, 1.9))),
                              5.5 - 3 * math.cos(math.radians(28 * smooth_pingpong(t, 1.9))), 59]),
]


class LearnMotion(unittest.TestCase):
    def test_period_and_turns_are_learned_from_any_phase(self):
        for name, period, position in CASES:
            for start in (0.0, 0.37, 1.9, 5.05):
                with self.subTest(motion=name, start=start):
                    learned = Player.learn_motion(samples(position, 8.5, start))
                    self.assertIsNotNone(learned)
                    self.assertAlmostEqual(learned["period"], period, delta=0.02 * period)
                    # The turn it picked is a real one: the target is at an end then.
                    turn = learned["turn"]
                    ends = (position(turn), position(turn + period / 2))
                    axis = learned["axis"]
                    self.assertAlmostEqual(learned["place"][axis], ends[0][axis], delta=0.02)
                    self.assertGreater(abs(ends[0][axis] - ends[1][axis]), 0.5)

    def test_a_target_that_stands_still_has_no_motion(self):
        self.assertIsNone(Player.learn_motion(samples(lambda t: [0, 1.5, 20], 3, 0)))


if __name__ == "__main__":
    unittest.main()
