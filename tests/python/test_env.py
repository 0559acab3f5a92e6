"""Env as a gymnasium environment: its observations and infos, rewards and the episode's end,
copies, pickles and journals that go on as the voyage does, and clear errors for bad use."""

import os
import gc
import pickle
import subprocess
import sys

import pytest

from conftest import DATA, Captain, play, run_program, same_step, title_wait_as_shown

np = pytest.importorskip("numpy")
quirdal = pytest.importorskip("quirdal", reason="the Python module is not built")


def test_observations_are_the_screen_and_infos_say_where_the_voyage_stands():
    env = quirdal.Env()
    obs, info = env.reset(seed=40)
    assert set(obs) == {"chars", "colors", "cursor"}
    for name in ("chars", "colors"):
        assert obs[name].dtype == np.uint8 and obs[name].shape == (25, 80)
    assert info["question"] == "title-key" and info["question"] in quirdal.QUESTIONS
    for answer in ["k", "n", "a"]:
        obs, reward, terminated, truncated, info = env.step(answer)
    assert info["question"] == "command" and info["prompt"] == "Command? "
    row, column = obs["cursor"]
    # The prompt is the cursor's row up to the cursor; white on black.
    assert bytes(obs["chars"][row, :column]).decode("cp437") == "Command? "
    assert obs["colors"][row, 0] == 7
    status = info["status"]
    assert status["torpedoes"] == 10 and status["skill"] == 3 and status["klingons_destroyed"] == 0
    assert all(1 <= x <= 8 for x in status["quadrant"] + status["sector"])
    assert f"You must destroy {int(status['klingons_left'])} Klingons" in " ".join(
        info["text"].split())
    assert all(isinstance(f, int) and isinstance(t, int) for f, t in info["tones"])
    assert info["tones"], "the briefing sounds its cue"


def test_the_screen_renders_as_unicode_rows():
    env = quirdal.Env()
    obs, _ = env.reset(seed=2)
    for answer in ["k", "n", "a", "S"]:
        obs, *_ = env.step(answer)
    # 25 rows of 80, a line end between each two.
    rows = env.render().split("\n")
    assert len(rows) == 25 and all(len(row) == 80 for row in rows)
    # Code page 437 as the game shows it: the printable bytes as Python's codec reads them.
    for r in range(25):
        for c in range(80):
            byte = int(obs["chars"][r, c])
            if 32 <= byte != 127:
                assert rows[r][c] == bytes([byte]).decode("cp437"), (r, c)
    assert "<E>" in env.render()


def test_rewards_add_up_to_the_klingons_the_mission_destroyed():
    ended = 0
    for seed in range(60):
        env = quirdal.Env(max_steps=400)
        answers, steps = play(env, seed * 31, seed)
        rewards = [step[1] for step in steps[1:]]
        assert all(reward >= 0 for reward in rewards)
        last = steps[-1]
        assert [bool(step[2]) for step in steps[1:-1]] == [False] * (len(steps) - 2)
        if last[2]:
            ended += 1
            outcome = last[4]["outcome"]
            assert set(outcome) >= {"ending", "rating", "score"}
            assert sum(rewards) == outcome["klingons_destroyed"]
            assert outcome["ending"] == "abandoned" or "Score =" in last[4]["text"]
        else:
            assert last[3] and len(answers) == 400 and "outcome" not in last[4]
    assert ended > 10


def test_a_step_after_the_episode_or_before_any_is_refused():
    env = quirdal.Env(max_steps=5)
    with pytest.raises(RuntimeError, match="reset"):
        env.step("k")
    env.reset(seed=1)
    for answer in ["k", "n", "a", "S"]:
        assert env.step(answer)[3] is False
    assert env.step("S")[3] is True
    with pytest.raises(RuntimeError, match="reset"):
        env.step("S")
    env.reset(seed=1)
    for answer in ["k", "n", "a"]:
        env.step(answer)
    assert env.step("E")[2] is True
    with pytest.raises(RuntimeError, match="ended"):
        env.step("S")


def test_bad_answers_are_refused_and_change_nothing():
    env = quirdal.Env()
    env.reset(seed=9)
    cases = [(42, TypeError), (b"k", TypeError), (None, TypeError), ("kk", ValueError),
             ("", ValueError)]
    for answer, error in cases:
        with pytest.raises(error):
            env.step(answer)
    env.step("k")
    before = env.clone()
    for answer, error in [("n\ny", ValueError), (["n"], TypeError)]:
        with pytest.raises(error):
            env.step(answer)
    assert same_step(env.step("n"), before.step("n"))


def at_step(seed, captain_seed, count):
    """An environment after `count` of the captain's answers, and its question (None once the
    episode is over)."""
    env = quirdal.Env(data_directory=DATA)
    captain = Captain(captain_seed)
    obs, info = env.reset(seed=seed)
    for _ in range(count):
        obs, _, terminated, truncated, info = env.step(captain.answer(info["question"]))
        if terminated or truncated:
            return env, None
    return env, info["question"]


@pytest.mark.parametrize("make_copy", [
    lambda env: env.clone(),
    lambda env: pickle.loads(pickle.dumps(env)),
], ids=["clone", "pickle"])
def test_a_copy_goes_on_as_the_voyage_does(make_copy):
    for seed in range(12):
        env, question = at_step(seed * 101, seed, seed * 9)
        if question is None:
            continue
        copy = make_copy(env)
        assert copy.steps == env.steps and copy.seed == env.seed
        assert go_on_together_from(env, copy, question, seed)


def go_on_together_from(original, copy, question, captain_seed, steps=150):
    """Gives both the same answers: False at the first step where they differ."""
    captain = Captain(captain_seed + 1000)
    for _ in range(steps):
        answer = captain.answer(question)
        a, b = original.step(answer), copy.step(answer)
        if not same_step(a, b):
            return False
        if a[2] or a[3]:
            return True
        question = a[4]["question"]
    return True


def test_an_unpickled_voyage_keeps_its_past_once_its_pickle_is_gone():
    """The inputs are read where the pickle's bytes lie: the voyage, and its clones, keep them."""
    env, question = at_step(77, 5, 40)
    assert question is not None
    copy = pickle.loads(pickle.dumps(env))
    clone = copy.clone()
    del copy
    gc.collect()
    # The memory let go is written over.
    junk = [bytes([i]) * 65536 for i in range(64)]
    assert pickle.dumps(clone) == pickle.dumps(env)
    del junk
    captain = Captain(9)
    for _ in range(30):
        answer = captain.answer(question)
        a, b = env.step(answer), clone.step(answer)
        assert same_step(a, b)
        if a[2] or a[3]:
            break
        question = a[4]["question"]
    assert pickle.dumps(clone) == pickle.dumps(env)


def test_a_pickle_of_the_version_before_goes_on():
    """Pickled by the version before, at galaxy 4242's warp factor question after a few
    commands: unpickled, it stands and goes on as the same answers given again do."""
    path = os.path.join(os.path.dirname(__file__), "data", "env-of-the-version-before.pickle")
    with open(path, "rb") as pickled:
        former = pickle.loads(pickled.read())
    env = quirdal.Env(data_directory="")
    env.reset(seed=4242)
    for answer in ["k", "n", "a", "S", "L", "C", "5", "M", "3", "0.2", "S", "M"]:
        env.step(answer)
    assert (former.seed, former.steps) == (4242, 13)
    last = env.step("7")
    assert last[4]["question"] == "warp-factor"
    assert former.render() == env.render()
    for answer in ["0.1", "S", "L"]:
        assert same_step(former.step(answer), env.step(answer))


def test_a_pickle_goes_on_in_another_process():
    env, question = at_step(77, 5, 40)
    assert question is not None
    pickled = pickle.dumps(env)
    captain = Captain(6)
    answers, texts = [], []
    for _ in range(60):
        answers.append(captain.answer(question))
        _, _, terminated, truncated, info = env.step(answers[-1])
        texts.append(info["text"])
        question = info["question"]
        if terminated or truncated:
            break
    child = subprocess.run(
        [sys.executable, "-c",
         "import pickle, sys\n"
         "env, answers = pickle.loads(sys.stdin.buffer.read())\n"
         "sys.stdout.buffer.write(pickle.dumps([env.step(a)[4]['text'] for a in answers]))\n"],
        input=pickle.dumps((pickle.loads(pickled), answers)), capture_output=True,
        env=dict(os.environ), timeout=60)
    assert child.returncode == 0, child.stderr.decode()
    assert pickle.loads(child.stdout) == texts


def test_a_journal_saved_is_private_replays_in_the_program_and_goes_on(tmp_path):
    env = quirdal.Env(data_directory=DATA)
    captain = Captain(3)
    obs, info = env.reset(seed=117)
    text = info["text"]
    for _ in range(80):
        obs, _, terminated, truncated, info = env.step(captain.answer(info["question"]))
        text += info["text"]
        if terminated or truncated:
            break
    path = tmp_path / "voyage.journal"
    env.save_journal(path)
    assert os.stat(path).st_mode & 0o777 == 0o600
    transcript, errors, status = run_program(["--replay", str(path)])
    assert status == 0, errors
    assert title_wait_as_shown(transcript, 117) == text
    again = quirdal.Env.from_journal(path, data_directory=DATA)
    if info["question"] is not None and not (terminated or truncated):
        assert go_on_together_from(env, again, info["question"], 3)


def test_a_journal_is_written_through_no_link_and_read_only_when_it_replays(tmp_path):
    env = quirdal.Env()
    env.reset(seed=1)
    env.step("k")
    target = tmp_path / "elsewhere"
    target.write_text("kept\n")
    link = tmp_path / "link.journal"
    link.symlink_to(target)
    with pytest.raises(OSError):
        env.save_journal(link)
    assert target.read_text() == "kept\n"
    with pytest.raises(OSError):
        quirdal.Env.from_journal(tmp_path / "missing.journal")
    edited = tmp_path / "edited.journal"
    env.save_journal(edited)
    edited.write_text(edited.read_text().replace("key 1 ", "key 2 "))
    with pytest.raises(ValueError, match="line 5"):
        quirdal.Env.from_journal(edited)
