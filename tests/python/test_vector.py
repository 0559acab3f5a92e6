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
