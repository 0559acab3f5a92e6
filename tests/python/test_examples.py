"""The examples run on the module as it is: each plays its voyages and prints its mean score,
and the rule captain, which fights and docks, does better than answers at random."""

import os
import re
import subprocess
import sys

import pytest

from conftest import SOURCE

# The examples import the module in processes of their own.
pytest.importorskip("quirdal", reason="the Python module is not built")


def mean_score(example, voyages):
    done = subprocess.run([sys.executable, str(SOURCE / "examples" / example), str(voyages)],
                          capture_output=True, text=True, timeout=120, env=dict(os.environ))
    assert done.returncode == 0, done.stderr
    found = re.search(rf"mean score over {voyages} voyages: (-?[0-9.]+)", done.stdout)
    assert found, done.stdout
    return float(found.group(1))


def test_the_rule_captain_beats_the_random_agent():
    assert mean_score("rule_captain.py", 30) > mean_score("random_agent.py", 30) + 5
