"""The difficulty measure: harder drives score higher, and the climb's checks catch a level
that falls back or a mode that does not double."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools"))
import difficulty  # noqa: E402

EASY = {"result": "completed", "level": 1, "driven": 15, "reversals": 0, "clearance": 1.5, "slack": 1.5, "traffic": 0}


def climbing(step=0.2):
    return {lv: (1 + step * ((lv - 1) % 21), {}) for lv in range(1, 64)}


class Difficulty(unittest.TestCase):
    def test_each_hardship_raises_the_score(self):
        for key, harder in [("driven", 40), ("reversals", 3), ("clearance", 0.2), ("slack", 0.3), ("traffic", 2)]:
            with self.subTest(key=key):
                self.assertGreater(difficulty.run_score(dict(EASY, **{key: harder})), difficulty.run_score(EASY))

    def test_a_level_is_the_mean_of_its_parked_drives(self):
        runs = [dict(EASY), dict(EASY, driven=35), dict(EASY, result="crashed", driven=500)]
        score, terms = difficulty.level_scores(runs)[1]
        self.assertAlmostEqual(terms["driven"], 25)
        self.assertAlmostEqual(score, (difficulty.run_score(runs[0]) + difficulty.run_score(runs[1])) / 2)

    def test_the_climb_checks(self):
        cases = [
            ("a steady climb", 0.2, {}, 0),
            ("a dip within the tolerance", 0.2, {5: 0.95 * climbing()[4][0]}, 0),
            ("a dip past the tolerance", 0.2, {27: 0.8 * climbing()[26][0]}, 1),
            ("every mode's last level under twice its first", 0.045, {}, 3),
        ]
        for name, step, changes, faults in cases:
            with self.subTest(name):
                scores = climbing(step)
                scores.update({lv: (s, {}) for lv, s in changes.items()})
                self.assertEqual(len(difficulty.curve_faults(scores)), faults, difficulty.curve_faults(scores))


if __name__ == "__main__":
    unittest.main()
