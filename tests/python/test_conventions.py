"""What gymnasium's users expect of an environment, where it costs nothing: every galaxy a seed
and np_random seeded as gymnasium seeds it, metadata and render modes, the status's counts as
ints in the table's names, the outcome worded as the program words it, and the spaces and the
registered id wherever gymnasium can be imported (a small stand-in of it here)."""

import inspect
import os
import subprocess
import sys
import textwrap

import pytest

from conftest import play

np = pytest.importorskip("numpy")
quirdal = pytest.importorskip("quirdal", reason="the Python module is not built")


def test_every_galaxy_is_a_seed_and_no_other_is():
    assert quirdal.GALAXIES == 2 ** 23
    env = quirdal.Env()
    for seed in (0, 1, 8_000_000, 2 ** 23 - 1, np.int64(77)):
        obs, info = env.reset(seed=seed)
        assert env.seed == int(seed) and info["question"] == "title-key"
    cases = [(-1, ValueError), (2 ** 23, ValueError), (10 ** 30, ValueError), ("5", TypeError),
             (5.0, TypeError), (True, TypeError)]
    for seed, error in cases:
        with pytest.raises(error, match="seed"):
            env.reset(seed=seed)
    with pytest.raises(ValueError, match=str(2 ** 23 - 1)):
        env.reset(seed=2 ** 23)


def test_a_reset_with_a_seed_seeds_np_random_as_gymnasium_does():
    env = quirdal.Env()
    env.reset(seed=5)
    assert isinstance(env.np_random, np.random.Generator)
    expected = np.random.default_rng(5)
    env.reset()
    assert env.seed == expected.integers(0, 2 ** 23)
    env.reset()
    assert env.seed == expected.integers(0, 2 ** 23)
    # Unseeded resets draw from the whole range: far beyond the ten thousand of old.
    fresh = quirdal.Env()
    seeds = set()
    for _ in range(50):
        fresh.reset()
        seeds.add(fresh.seed)
    assert len(seeds) == 50 and max(seeds) > 100_000 and all(0 <= s < 2 ** 23 for s in seeds)
    # A copy's generator is its own, at the same place: the two draw the same galaxies apart.
    env.reset(seed=9)
    env.np_random.integers(0, 10)
    copy = env.clone()
    assert copy.np_random is not env.np_random
    assert copy.np_random.integers(0, 2 ** 23) == env.np_random.integers(0, 2 ** 23)
    with pytest.raises(TypeError):
        env.np_random = 5


def test_metadata_and_render_modes():
    assert quirdal.Env.metadata["render_modes"] == ["ansi"]
    assert quirdal.Env().render_mode is None
    env = quirdal.Env(render_mode="ansi")
    assert env.render_mode == "ansi" and env.unwrapped is env
    with pytest.raises(ValueError, match="ansi"):
        quirdal.Env(render_mode="human")
    env.reset(seed=3)
    assert env.render().split("\n")[9].strip() == "These are the Voyages of the"


def test_steps_say_their_one_argument_as_python_methods_do():
    for bound, name in ((quirdal.Env().step, "answer"), (quirdal.VectorEnv(1).step, "answers")):
        assert list(inspect.signature(bound).parameters) == [name]
        with pytest.raises(TypeError, match=name):
            bound()


def test_the_status_has_the_tables_figures_and_its_counts_are_ints():
    env = quirdal.Env()
    env.reset(seed=12)
    for answer in ["k", "n", "e"]:
        *_, info = env.step(answer)
    status = info["status"]
    assert list(status) == ["stardate", "stardates_left", "energy", "shields", "torpedoes",
                            "klingons_left", "klingons_in_quadrant", "klingons_destroyed",
                            "starbases_in_quadrant", "skill", "quadrant", "sector", "condition"]
    for count in ("torpedoes", "klingons_left", "klingons_in_quadrant", "klingons_destroyed",
                  "starbases_in_quadrant", "skill"):
        assert type(status[count]) is int, count
    assert status["torpedoes"] == 10 and status["skill"] == 9
    for figure in ("stardate", "stardates_left", "energy", "shields"):
        assert type(status[figure]) is float, figure
    assert all(type(x) is int for x in status["quadrant"] + status["sector"])
    assert isinstance(status["condition"], str)
    # The batched status has the same figures, an array each (the words a list).
    vector = quirdal.VectorEnv(2, threads=1)
    _, infos = vector.reset(seed=12)
    assert list(infos["status"]) == list(status)
    assert infos["status"]["torpedoes"].dtype == np.int64
    assert infos["status"]["energy"].dtype == np.float64
    assert infos["status"]["quadrant"].shape == (2, 2)


def test_outcomes_are_worded_as_the_program_words_them():
    endings = set()
    for seed in range(80):
        env = quirdal.Env(max_steps=400)
        _, steps = play(env, seed * 53, seed)
        if "outcome" in steps[-1][4]:
            outcome = steps[-1][4]["outcome"]
            endings.add(outcome["ending"])
            assert type(outcome["klingons_destroyed"]) is int and type(outcome["skill"]) is int
    assert endings <= {"victory", "destroyed", "time out", "dead in space", "abandoned"}
    assert "time out" in endings or "dead in space" in endings, endings


def test_steps_count_the_episode_after_from_journal(tmp_path):
    env = quirdal.Env()
    env.reset(seed=30)
    for answer in ["k", "n", "a", "S", "L", "D"]:
        env.step(answer)
    path = tmp_path / "voyage.journal"
    env.save_journal(path)
    again = quirdal.Env.from_journal(path)
    assert again.steps == env.steps == 6
    assert again.seed == 30
    # Past max_steps already: the episode is over.
    assert quirdal.Env.from_journal(path, max_steps=6).steps == 6
    with pytest.raises(RuntimeError, match="reset"):
        quirdal.Env.from_journal(path, max_steps=6).step("S")


# A stand-in for gymnasium: its spaces keep what they are given, register keeps its ids, and
# batch_space says what it batched.
STAND_IN = {
    "gymnasium/__init__.py": """
        registry = {}
        class Env:
            pass
        def register(id, entry_point, **kwargs):
            registry[id] = entry_point
        from gymnasium import spaces, vector
    """,
    "gymnasium/spaces.py": """
        class Box:
            def __init__(self, low, high, shape, dtype):
                self.low, self.high, self.shape, self.dtype = low, high, shape, dtype
        class Dict(dict):
            pass
        class Text:
            def __init__(self, max_length, min_length=1, charset=None):
                self.max_length, self.min_length, self.charset = max_length, min_length, charset
    """,
    "gymnasium/vector/__init__.py": "from gymnasium.vector import utils\n",
    "gymnasium/vector/utils.py": """
        def batch_space(space, n):
            return ("batched", space, n)
    """,
}

CHECKS = """
    import importlib, numpy as np, gymnasium, quirdal
    space = quirdal.Env.observation_space
    assert set(space) == {"chars", "colors", "cursor"}
    assert space["chars"].shape == (25, 80) and space["chars"].dtype == np.uint8
    assert tuple(space["cursor"].high) == (24, 79) and space["cursor"].dtype == np.int64
    answers = quirdal.Env.action_space
    assert answers.min_length == 0 and answers.max_length == 255
    assert "\\n" not in answers.charset and "k" in answers.charset
    vector = quirdal.VectorEnv(3, threads=1)
    assert vector.single_observation_space is space
    assert vector.observation_space == ("batched", space, 3)
    module, name = gymnasium.registry["Quirdal-v0"].split(":")
    made = getattr(importlib.import_module(module), name)(max_steps=4)
    assert isinstance(made, gymnasium.Env) and isinstance(made, quirdal.Env)
    obs, info = made.reset(seed=1)
    assert made.step("k")[4]["question"] == "instructions-offer"
    importlib.reload(quirdal)  # registering twice is not an error
    print("checked")
"""


def test_spaces_and_an_id_where_gymnasium_can_be_imported(tmp_path):
    for name, text in STAND_IN.items():
        path = tmp_path / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(textwrap.dedent(text))
    environment = dict(os.environ)
    environment["PYTHONPATH"] = os.pathsep.join([str(tmp_path), environment.get("PYTHONPATH", "")])
    done = subprocess.run([sys.executable, "-c", textwrap.dedent(CHECKS)], capture_output=True,
                          text=True, env=environment, timeout=60)
    assert done.returncode == 0 and done.stdout.strip() == "checked", done.stderr
    # Without gymnasium there are no spaces, and nothing fails.
    if importlib_util_finds("gymnasium"):
        pytest.skip("gymnasium itself is installed here")
    assert not hasattr(quirdal.Env, "observation_space")


def importlib_util_finds(name):
    import importlib.util
    return importlib.util.find_spec(name) is not None
