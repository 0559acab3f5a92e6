"""The Python module's figures, each beside its peer or its bound, measured in turns in one run
(the machine's speed varies from minute to minute; each pair is taken a few times, best of each):

  - one Env stepped by the cheap agent: steps a second (goal 250,000), and the time of a step
    against the C++ engine's step of the same agent (quirdal_bench's cheapAgentSteps; goal
    1.5 x at most);
  - VectorEnv(64) on 8 threads against 8 processes each stepping one Env (goal 0.8 x), and on
    one thread, and VectorEnv(512) on 8; its CPU a voyage-step against one Env's (goal 1.3 x
    at most); VectorEnv(1) against one Env (goal 0.9 x); send/recv two halves at a time;
  - reset(seed=8_000_000) (goal 50 us), unpickling an Env (beside unpickling bytes as long as
    its state alone) and cloning it at a command prompt at 10 to 1,000,000 answers (goals 50 us
    and 10 us at any length), and a clone's first steps against a step;
  - the memory of a live voyage, an Env standing at a command prompt (goal 64 kB).

    PYTHONPATH=build/python /usr/bin/python3 bench/python_figures.py [build/bench/quirdal_bench]
"""

import gc
import multiprocessing
import os
import pickle
import re
import subprocess
import sys
import time

import quirdal

# The cheap agent: a steady loop of commands, and one fixed answer for each other question
# (bench/engine_bench.cpp's CheapAgent answers the same).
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


def single_rate(steps, cpu=False):
    env, answer = quirdal.Env(max_steps=500), agent()
    obs, info = env.reset(seed=0)
    seed, start, used = 0, time.perf_counter(), time.process_time()
    for _ in range(steps):
        obs, reward, terminated, truncated, info = env.step(answer(info["question"]))
        if terminated or truncated:
            seed += 1
            obs, info = env.reset(seed=seed)
    if cpu:
        return (time.process_time() - used) / steps
    return steps / (time.perf_counter() - start)


def vector_rate(n, rounds, threads=None, cpu=False):
    vector = quirdal.VectorEnv(n, max_steps=500, threads=threads)
    answers = [agent() for _ in range(n)]
    obs, infos = vector.reset(seed=0)
    start, used = time.perf_counter(), time.process_time()
    for _ in range(rounds):
        obs, rewards, terminated, truncated, infos = vector.step(
            [a(q) for a, q in zip(answers, infos["question"])])
    seconds, cpu_seconds = time.perf_counter() - start, time.process_time() - used
    vector.close()
    return cpu_seconds / (n * rounds) if cpu else n * rounds / seconds


def halves_rate(n, rounds, threads=None):
    """EnvPool's way: half the voyages step while the agent answers the other half."""
    vector = quirdal.VectorEnv(n, max_steps=500, threads=threads, batch_size=n // 2)
    answers = [agent() for _ in range(n)]
    _, infos = vector.reset(seed=0)
    vector.send([a(q) for a, q in zip(answers, infos["question"])])
    start = time.perf_counter()
    for _ in range(2 * rounds):
        obs, rewards, terminated, truncated, infos = vector.recv()
        ids = infos["env_id"]
        vector.send([answers[i](q) for i, q in zip(ids, infos["question"])], ids)
    seconds = time.perf_counter() - start
    vector.recv(), vector.recv()
    vector.close()
    return n * rounds / seconds


def one_process(steps, queue):
    queue.put(single_rate(steps))


def processes_rate(count, steps):
    """`count` processes each stepping one Env, started together: their rates added."""
    queue = multiprocessing.Queue()
    workers = [multiprocessing.Process(target=one_process, args=(steps, queue))
               for _ in range(count)]
    for w in workers:
        w.start()
    rates = [queue.get() for _ in workers]
    for w in workers:
        w.join()
    return sum(rates)


def engine_rate(bench):
    """The C++ engine's steps a second with the same agent, from quirdal_bench."""
    done = subprocess.run([bench, "--benchmark_filter=cheapAgentSteps$"], capture_output=True,
                          text=True, timeout=300)
    found = re.search(r"steps_per_second=([0-9.]+)([kM]?)/s", done.stdout)
    if not found:
        raise SystemExit(f"no figure from {bench}: {done.stdout}{done.stderr}")
    return float(found.group(1)) * {"": 1, "k": 1e3, "M": 1e6}[found.group(2)]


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


def quiet_voyage():
    """Galaxy 7's voyage at its first command prompt: it begins in a quadrant without
    Klingons, where scans and reports never end its mission, so it grows as long as asked."""
    env = quirdal.Env()
    env.reset(seed=7)
    for answer in ["k", "n", "a"]:
        env.step(answer)
    return env


def microseconds(call, least=0.2):
    count, start = 0, time.perf_counter()
    while time.perf_counter() - start < least:
        call()
        count += 1
    return (time.perf_counter() - start) / count * 1e6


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


def main():
    bench = sys.argv[1] if len(sys.argv) > 1 else os.path.join("build", "bench", "quirdal_bench")
    cores = min(len(os.sched_getaffinity(0)), 8)
    best = {}

    def keep(name, value, low=False):
        best[name] = min(best.get(name, value), value) if low else max(best.get(name, 0), value)

    # Each pair in turns, three times: the best of each.
    for _ in range(3):
        keep("single", single_rate(200_000))
        keep("engine", engine_rate(bench))
        keep("vector64", vector_rate(64, 3_000, threads=8))
        keep("vector64_one", vector_rate(64, 3_000, threads=1))
        keep("vector512", vector_rate(512, 400, threads=8))
        keep("halves64", halves_rate(64, 3_000, threads=8))
        keep("processes", processes_rate(cores, 200_000))
        keep("vector1", vector_rate(1, 100_000))
        keep("single_again", single_rate(100_000))
        keep("cpu_single", single_rate(100_000, cpu=True), low=True)
        keep("cpu_vector", vector_rate(64, 2_000, threads=8, cpu=True), low=True)
        keep("cpu_vector_one", vector_rate(64, 2_000, threads=1, cpu=True), low=True)
    single = max(best["single"], best["single_again"])
    print(f"Env, one core:            {single:10,.0f} steps/s (goal 250,000)")
    print(f"  a step against the C++ engine's ({best['engine']:,.0f} steps/s): "
          f"{best['engine'] / single:.2f} x (goal 1.5 x at most)")
    print(f"VectorEnv(64), 8 threads: {best['vector64']:10,.0f} steps/s = "
          f"{best['vector64'] / best['processes']:.2f} x {cores} processes of one Env "
          f"({best['processes']:,.0f} steps/s; goal 0.8 x)")
    print(f"  on one thread:          {best['vector64_one']:10,.0f} steps/s; VectorEnv(512) on 8: "
          f"{best['vector512']:,.0f} steps/s = {best['vector512'] / best['processes']:.2f} x "
          f"the processes")
    print(f"  send/recv by halves:    {best['halves64']:10,.0f} steps/s = "
          f"{best['halves64'] / best['processes']:.2f} x the processes")
    print(f"  CPU a voyage-step:      {best['cpu_vector'] * 1e6:10.2f} us = "
          f"{best['cpu_vector'] / best['cpu_single']:.2f} x one Env's "
          f"({best['cpu_single'] * 1e6:.2f} us; goal 1.3 x at most); on one thread "
          f"{best['cpu_vector_one'] / best['cpu_single']:.2f} x")
    print(f"VectorEnv(1):             {best['vector1']:10,.0f} steps/s = "
          f"{best['vector1'] / single:.2f} x one Env (goal 0.9 x)")

    env = quirdal.Env()
    print(f"reset(seed=8_000_000):    {microseconds(lambda: env.reset(seed=8_000_000)):10.1f} us "
          f"(goal 50); reset(seed=0): {microseconds(lambda: env.reset(seed=0)):.1f} us")
    voyage = quiet_voyage()
    for answers in (10, 1_000, 10_000, 100_000, 1_000_000):
        for i in range(answers - voyage.steps):
            voyage.step("S" if i % 2 else "D")
        state = pickle.dumps(voyage)
        unpickle = microseconds(lambda: pickle.loads(state))
        # The floor: a pickle of bytes as long as the state's, which unpickling makes again.
        alone = pickle.dumps(bytes(len(state)))
        floor = microseconds(lambda: pickle.loads(alone))
        clone = microseconds(voyage.clone)
        copy = voyage.clone()
        step = microseconds(lambda: copy.step("D"))  # the damage report, back at the prompt

        def clone_and_step():
            fresh = voyage.clone()
            for _ in range(4):
                fresh.step("D")
        first_steps = (microseconds(clone_and_step) - clone) / 4
        print(f"at {answers:>9,} answers:    unpickle {unpickle:8.1f} us (goal 50; the state's "
              f"bytes alone {floor:.1f} us), clone {clone:6.1f} us (goal 10) = "
              f"{clone / step:.1f} x a step, its first steps {first_steps / step:.2f} x a "
              f"step; state {len(state):,} bytes")
    print(f"memory, live voyage:      {memory_per_voyage(4000) / 1024:10.1f} kB (goal 64)")


if __name__ == "__main__":
    main()
