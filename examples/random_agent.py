"""An agent that answers every question at random from a few answers of its kind: the
baseline any captain should beat. Plays 100 voyages and prints the mean score and reward.

    PYTHONPATH=build/python /usr/bin/python3 examples/random_agent.py [VOYAGES]
"""

import random
import sys

import quirdal

ANSWERS = {
    "title-key": ["k"],
    "instructions-offer": ["n"],
    "skill": ["b", "a", "e"],
    "command": list("MSLPTXDCIH"),
    "another-voyage": ["no"],
}


def random_answer(question, rng):
    if question in ANSWERS:
        return rng.choice(ANSWERS[question])
    # Every other question wants a number (or, for the calculator, two): any in a fair range.
    if question.startswith("calculator"):
        return f"{rng.randint(1, 8)},{rng.randint(1, 8)}"
    if question in ("idle-cancel",):
        return rng.choice(["yes", "no"])
    return f"{rng.uniform(0, 9):.2f}" if question in ("course", "torpedo-course") else \
        str(rng.randint(0, 500))


def main():
    voyages = int(sys.argv[1]) if len(sys.argv) > 1 else 100
    rng = random.Random(1)
    env = quirdal.Env(max_steps=1000)
    scores, rewards = [], []
    for seed in range(voyages):
        obs, info = env.reset(seed=seed)
        total = 0.0
        while True:
            obs, reward, terminated, truncated, info = env.step(
                random_answer(info["question"], rng))
            total += reward
            if terminated or truncated:
                break
        scores.append(info.get("outcome", {"score": 0.0})["score"])
        rewards.append(total)
    print(f"mean score over {voyages} voyages: {sum(scores) / voyages:.1f}")
    print(f"mean Klingons destroyed: {sum(rewards) / voyages:.2f}")


if __name__ == "__main__":
    main()
