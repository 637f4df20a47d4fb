"""A ball dropped onto the ground bounces lower each time; this plots its height over time.

    python3 examples/python/bouncing_ball.py                 # writes bouncing_ball.png
    python3 examples/python/bouncing_ball.py --output h.png

The plot needs matplotlib (Debian: python3-matplotlib); without it the script prints the
height of each bounce instead.
"""

import argparse

import numpy as np

import pivex


def simulate(seconds=4.0, restitution=0.7, dt=1.0 / 60.0):
    """Times (s) and heights (m) of the ball's lowest point, one per step."""
    world = pivex.World((0, -10))
    ground = world.create_body()
    ground.create_fixture(pivex.EdgeShape((-5, 0), (5, 0)))
    radius = 0.25
    ball = world.create_body(type=pivex.DYNAMIC, position=(0, 3))
    ball.create_fixture(pivex.CircleShape(radius), density=1.0, restitution=restitution)
    steps = int(round(seconds / dt))
    times = np.arange(1, steps + 1) * dt
    heights = np.empty(steps)
    row = world.bodies.index(ball)
    states = world.body_states()
    for i in range(steps):
        world.step(dt)
        world.body_states(out=states)
        heights[i] = states[row, 1] - radius
    return times, heights


def peaks(heights):
    """The heights of the tops of the bounces after the drop."""
    inner = heights[1:-1]
    tops = (inner > heights[:-2]) & (inner >= heights[2:])
    return inner[tops]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--output", default="bouncing_ball.png")
    parser.add_argument("--seconds", type=float, default=4.0)
    args = parser.parse_args()
    times, heights = simulate(args.seconds)
    for n, top in enumerate(peaks(heights), 1):
        print("bounce %d: %.3f m" % (n, top))
    try:
        import matplotlib

        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("matplotlib is not installed: no plot")
        return
    fig, ax = plt.subplots(figsize=(6, 3))
    ax.plot(times, heights)
    ax.set_xlabel("time (s)")
    ax.set_ylabel("height (m)")
    ax.set_title("A bouncing ball (restitution 0.7)")
    fig.tight_layout()
    fig.savefig(args.output, dpi=100)
    print("plot written to %s" % args.output)


if __name__ == "__main__":
    main()
