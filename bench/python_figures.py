"""The Python module's figures, measured side by side on this machine:

  - one Env stepped from Python by a scripted agent: steps a second (goal 100,000 on one core);
  - VectorEnv(64) against 0.5 x cores x the single Env's rate, cores counted up to 8;
  - the memory of a live voyage, an Env standing at a command prompt (goal 64 kB at most);
  - Env.clone() at a command prompt (goal 50 us at most).

    PYTHONPATH=build/python /usr/bin/python3 bench/python_figures.py
"""

import gc
import os
import time

import quirdal

# The scripted agent: a steady loop of commands, and one fixed answer for each other question.
COMMANDS = ["S", "L", "D", "C", "M", "X", "I", "S", "junk"]
ANSWERS = {
    "title-key": "k", "instructions-offer": "n", "skill": "a", "computer-function": "5",
    "course": "3", "warp-factor": "0.2", "shield-units": "500", "idle-period": "0.5",
    "idle-cancel": "yes", "another-voyage": "no", "phaser-energy": "0", "torpedo-count": "0",
    "torpedo-course": "0", "calculator-start": "1,1", "calculator-target": "1,1",
    "instructions-page": "", "push-a-key": "",
}


def agent():
    turn, last = 0, None

    def answer(question):
        nonlocal turn, last
        if question == "command":
            turn += 1
            last = question
            return COMMANDS[turn % len(COMMANDS)]
        # A question asked again (an idle period refused near the time limit) is given up.
        again, last = question == last, question
        return "0" if again else ANSWERS[question]
    return answer


def single_rate(steps):
    env, answer = quirdal.Env(max_steps=500), agent()
    obs, info = env.reset(seed=0)
    seed, start = 0, time.perf_counter()
    for _ in range(steps):
        obs, reward, terminated, truncated, info = env.step(answer(info["question"]))
        if terminated or truncated:
            seed += 1
            obs, info = env.reset(seed=seed)
    return steps / (time.perf_counter() - start)


def vector_rate(n, rounds):
    vector = quirdal.VectorEnv(n, max_steps=500)
    answers = [agent() for _ in range(n)]
    obs, infos = vector.reset(seed=0)
    start = time.perf_counter()
    for _ in range(rounds):
        obs, rewards, terminated, truncated, infos = vector.step(
            [a(q) for a, q in zip(answers, infos["question"])])
    return n * rounds / (time.perf_counter() - start)


def at_command_prompt(seed):
    """An Env a dozen steps or more into a voyage, standing at a command prompt."""
    env, answer = quirdal.Env(), agent()
    obs, info = env.reset(seed=seed)
    while info["question"] != "command" or env.steps < 12:
        obs, reward, terminated, truncated, info = env.step(answer(info["question"]))
        if terminated or truncated:
            seed += 1
            obs, info = env.reset(seed=seed)
    return env


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def memory_per_voyage(count):
    keep = [at_command_prompt(i) for i in range(50)]  # the first ones warm the allocator
    gc.collect()
    before = resident_bytes()
    keep += [at_command_prompt(i) for i in range(count)]
    gc.collect()
    return (resident_bytes() - before) / count


def clone_microseconds(count):
    env = at_command_prompt(7)
    start = time.perf_counter()
    for _ in range(count):
        env.clone()
    return (time.perf_counter() - start) / count * 1e6


def step_microseconds(count):
    """The peer of a clone: one step of the same voyage ("D", the damage report, and back at
    the prompt)."""
    env = at_command_prompt(7)
    start = time.perf_counter()
    for _ in range(count):
        env.step("D")
    return (time.perf_counter() - start) / count * 1e6


def main():
    cores = min(len(os.sched_getaffinity(0)), 8)
    # Side by side, three times each in turn, the best of each: the machine's other load
    # varies from second to second.
    single = vector = 0
    for _ in range(3):
        single = max(single, single_rate(200_000))
        vector = max(vector, vector_rate(64, 3_000))
    print(f"Env, one core:        {single:10,.0f} steps/s (goal 100,000)")
    print(f"VectorEnv(64):        {vector:10,.0f} steps/s = {vector / single:.1f} x one Env; "
          f"{vector / (0.5 * cores * single):.2f} x the goal of 0.5 x {cores} cores x one Env")
    print(f"memory, live voyage:  {memory_per_voyage(4000) / 1024:10.1f} kB (goal 64)")
    clone, step = clone_microseconds(20_000), step_microseconds(20_000)
    print(f"clone() at a prompt:  {clone:10.1f} us (goal 50) = {clone / step:.1f} x a step "
          f"of the same voyage ({step:.1f} us)")


if __name__ == "__main__":
    main()
