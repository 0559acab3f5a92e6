"""VectorEnv steps n voyages together as n Envs would step them, starting an episode again from
its seed as soon as it ends."""

import pytest

from conftest import Captain

np = pytest.importorskip("numpy")
quirdal = pytest.importorskip("quirdal", reason="the Python module is not built")


def test_a_vector_env_steps_as_its_envs_do():
    seeds = [0, 5, 77, 300, 1234, 9]
    vector = quirdal.VectorEnv(len(seeds), max_steps=60, threads=3)
    envs = [quirdal.Env(max_steps=60) for _ in seeds]
    captains = [Captain(i) for i in range(len(seeds))]
    obs, infos = vector.reset(seed=seeds)
    singles = [env.reset(seed=seed) for env, seed in zip(envs, seeds)]
    restarts = 0
    for step in range(400):
        for i, (single_obs, single_info) in enumerate(singles):
            for key in ("chars", "colors", "cursor"):
                assert (obs[key][i] == single_obs[key]).all(), (step, i, key)
            for key in ("question", "prompt", "text", "tones"):
                assert infos[key][i] == single_info[key], (step, i, key)
            # The status is batched as the observations are: an array a figure.
            for key, value in single_info["status"].items():
                assert tuple(np.atleast_1d(infos["status"][key][i])) == \
                    tuple(np.atleast_1d(value)), (step, i, key)
        answers = [captain.answer(question) for captain, question in
                   zip(captains, infos["question"])]
        obs, rewards, terminated, truncated, infos = vector.step(answers)
        for i, env in enumerate(envs):
            single_obs, reward, ended, cut, single_info = env.step(answers[i])
            assert (rewards[i], terminated[i], truncated[i]) == (reward, ended, cut), (step, i)
            if ended or cut:
                restarts += 1
                assert infos["_final_observation"][i]
                final = infos["final_observation"][i]
                assert all((final[k] == single_obs[k]).all() for k in single_obs)
                assert infos["final_info"][i] == single_info
                single_obs, single_info = env.reset(seed=seeds[i])
            elif "_final_observation" in infos:
                assert not infos["_final_observation"][i] and infos["final_info"][i] is None
            singles[i] = (single_obs, single_info)
    assert obs["chars"].shape == (len(seeds), 25, 80) and obs["cursor"].shape == (len(seeds), 2)
    assert infos["status"]["energy"].shape == (len(seeds),)
    assert infos["status"]["quadrant"].shape == (len(seeds), 2)
    assert restarts > len(seeds)


def test_a_vector_env_refuses_bad_steps_before_any_voyage_moves():
    vector = quirdal.VectorEnv(3)
    with pytest.raises(RuntimeError, match="reset"):
        vector.step(["k", "k", "k"])
    vector.reset(seed=10)
    cases = [(["k", "k"], ValueError), (["k", "kk", "k"], ValueError),
             (["k", 1, "k"], TypeError)]
    for answers, error in cases:
        with pytest.raises(error):
            vector.step(answers)
    # Had a refused step moved a voyage, it would be past the offer of the instructions.
    *_, infos = vector.step(["k", "k", "k"])
    assert infos["question"] == ["instructions-offer"] * 3
    with pytest.raises(ValueError):
        vector.reset(seed=[1, 2])
    with pytest.raises(ValueError):
        quirdal.VectorEnv(0)


def test_rewards_and_flags_are_arrays_and_a_str_is_no_list_of_answers():
    vector = quirdal.VectorEnv(4, max_steps=3, threads=2)
    vector.reset(seed=40)
    with pytest.raises(TypeError, match="one str"):
        vector.step("kkkk")
    obs, rewards, terminated, truncated, infos = vector.step(["k"] * 4)
    assert rewards.dtype == np.float64 and rewards.shape == (4,)
    assert terminated.dtype == np.bool_ and truncated.dtype == np.bool_
    for answers in (["n"] * 4, ["a"] * 4):
        obs, rewards, terminated, truncated, infos = vector.step(answers)
    # The third step reaches max_steps: every episode is cut, and starts again at its title.
    assert truncated.all() and not terminated.any()
    assert infos["question"] == ["title-key"] * 4
    assert infos["final_info"][2]["question"] == "command"
    with pytest.raises(TypeError, match="seed"):
        vector.reset(seed="abcd")
    with pytest.raises(ValueError, match="surrogate"):
        vector.step(["k", "\ud800", "k", "k"])
    with pytest.raises(ValueError, match="last galaxy"):
        vector.reset(seed=2 ** 23 - 2)


def test_results_kept_by_the_caller_are_never_written_again():
    vector = quirdal.VectorEnv(2, threads=2)
    kept = [vector.reset(seed=[7, 8])]
    for answers in (["k", "k"], ["n", "n"], ["a", "a"], ["S", "D"], ["L", "S"]):
        kept.append(vector.step(answers))
    copies = [(result[0]["chars"].copy(), list(result[-1]["text"])) for result in kept]
    for _ in range(4):
        vector.step(["S", "S"])
    for (obs, *_, infos), (chars, texts) in zip(kept, copies):
        assert (obs["chars"] == chars).all()
        assert list(infos["text"]) == texts
    # Once let go, the same arrays are written again rather than made anew.
    first = vector.step(["D", "D"])[0]["chars"].__array_interface__["data"][0]
    seen = {vector.step(["D", "D"])[0]["chars"].__array_interface__["data"][0] for _ in range(6)}
    assert first in seen and len(seen) <= 2


def test_texts_are_read_as_str_or_as_bytes():
    vector = quirdal.VectorEnv(3, threads=1, texts="bytes")
    *_, infos = vector.reset(seed=100)
    as_str = quirdal.VectorEnv(3, threads=1)
    *_, str_infos = as_str.reset(seed=100)
    assert len(infos["text"]) == 3
    assert [t.decode() for t in infos["text"]] == list(str_infos["text"])
    assert infos["text"][-1] == infos["text"][2] and infos["text"][1:] == list(infos["text"])[1:]
    assert str_infos["text"] == str_infos["text"].tolist()
    with pytest.raises(IndexError):
        infos["text"][3]
    with pytest.raises(ValueError):
        quirdal.VectorEnv(1, texts="latin-1")


def test_voyages_sent_apart_come_back_with_their_ids_as_each_alone():
    seeds = [3, 30, 300, 3000]
    vector = quirdal.VectorEnv(len(seeds), batch_size=2, threads=3)
    envs = [quirdal.Env() for _ in seeds]
    captains = [Captain(i) for i in range(len(seeds))]
    _, infos = vector.reset(seed=seeds)
    questions = list(infos["question"])
    for env, seed in zip(envs, seeds):
        env.reset(seed=seed)
    vector.send([captain.answer(q) for captain, q in zip(captains, questions)])
    # Two by two, each sent again as soon as it is received.
    restarts = 0
    for _ in range(400):
        obs, rewards, terminated, truncated, infos = vector.recv()
        ids = list(infos["env_id"])
        assert len(ids) == 2 and len(set(ids)) == 2
        answers = []
        for row, i in enumerate(ids):
            single_obs, reward, ended, cut, single_info = envs[i].step(captains[i].last)
            assert (rewards[row], terminated[row], truncated[row]) == (reward, ended, cut)
            if ended or cut:
                restarts += 1
                final = infos["final_observation"][row]
                assert (final["chars"] == single_obs["chars"]).all()
                assert infos["final_info"][row]["text"] == single_info["text"]
                single_obs, single_info = envs[i].reset(seed=seeds[i])
            assert (obs["chars"][row] == single_obs["chars"]).all()
            assert infos["text"][row] == single_info["text"]
            answers.append(captains[i].answer(single_info["question"]))
        # recv's own array of ids, as an agent passes it back.
        vector.send(answers, infos["env_id"])
    assert restarts > 0
    vector.recv(), vector.recv()
    with pytest.raises(RuntimeError, match="send"):
        vector.recv()
    for bad in ([-1], [4], np.array([-1]), np.array([4], dtype=np.uint8)):
        with pytest.raises(IndexError, match="no voyage"):
            vector.send(["k"], bad)
    vector.send(["k"], [0])
    with pytest.raises(RuntimeError, match="still sent"):
        vector.step(["k"] * 4)
    vector.close()
    with pytest.raises(RuntimeError, match="closed"):
        vector.reset(seed=1)
