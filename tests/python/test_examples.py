"""The examples in examples/python: the cart-pole controller keeps the pole up, and the
bouncing-ball script runs without matplotlib."""

import os
import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest

SOURCE = Path(os.environ.get("PIVEX_SOURCE_DIR", Path(__file__).resolve().parents[2]))
EXAMPLES = SOURCE / "examples" / "python"
sys.path.insert(0, str(EXAMPLES))

import bouncing_ball  # noqa: E402
import cartpole  # noqa: E402


@pytest.mark.parametrize("seed", [0, 1, 2])
def test_the_controller_keeps_the_pole_up_for_1000_steps(seed):
    env = cartpole.CartPole(seed)
    obs = env.reset()
    assert obs.dtype == np.float32 and obs.shape == (4,)
    assert abs(obs[2]) > 1e-3  # the start is perturbed
    worst = 0.0
    for _ in range(1000):
        obs, reward, done, info = env.step(cartpole.balance(obs))
        assert reward == 1.0 and not done
        worst = max(worst, abs(float(obs[2])))
    assert info["steps"] == 1000 and worst < env.max_angle / 2
    assert abs(obs[0]) < 0.1


def test_without_the_controller_the_pole_falls():
    env = cartpole.CartPole(0)
    env.reset()
    for step in range(1000):
        obs, reward, done, info = env.step(0.0)
        if done:
            break
    assert done and step < 200 and abs(obs[2]) > env.max_angle


def test_reset_starts_over():
    env = cartpole.CartPole()
    first = env.reset(seed=7)
    for _ in range(50):
        env.step(5.0)
    assert np.array_equal(env.reset(seed=7), first)


def test_the_ball_bounces_lower_each_time_and_the_script_runs_without_matplotlib(tmp_path):
    times, heights = bouncing_ball.simulate(4.0)
    tops = bouncing_ball.peaks(heights)
    assert len(tops) >= 4 and np.all(np.diff(tops) < 0)
    # Restitution 0.7 returns about 0.7^2 of the height at each bounce.
    assert tops[1] / tops[0] == pytest.approx(0.49, abs=0.06)
    assert heights.min() > -0.02
    blocker = tmp_path / "matplotlib.py"
    blocker.write_text("raise ImportError('matplotlib is hidden for this test')\n")
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([str(tmp_path), os.environ.get("PYTHONPATH", "")]))
    out = subprocess.run([sys.executable, str(EXAMPLES / "bouncing_ball.py"), "--output", str(tmp_path / "h.png")],
                         env=env, capture_output=True, text=True, check=True)
    assert out.stdout.startswith("bounce 1: ") and "matplotlib is not installed" in out.stdout
    assert not (tmp_path / "h.png").exists()


def test_the_readme_program_prints_what_the_cpp_one_prints():
    example = (EXAMPLES / "hello_world.py").read_text()
    assert example in (SOURCE / "README.md").read_text(), "README.md must show hello_world.py verbatim"
    out = subprocess.run([sys.executable, str(EXAMPLES / "hello_world.py")], capture_output=True, text=True,
                         check=True).stdout.splitlines()
    assert out[-1].startswith("(2, 6) 0x")
    program = os.environ.get("PIVEX_HELLO_WORLD")
    if not program:
        pytest.skip("PIVEX_HELLO_WORLD is not set (run the tests through ctest)")
    cpp = subprocess.run([program], capture_output=True, text=True, check=True).stdout.splitlines()
    assert out[:-1] == cpp and len(cpp) == 60


def test_the_package_docstring_example_runs():
    import doctest

    import pivex

    result = doctest.testmod(pivex)
    assert result.attempted > 0 and result.failed == 0
