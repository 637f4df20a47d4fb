"""A cart-pole balancing environment on Pivex, with a simple controller that keeps the pole up.

The cart slides on a rail (a prismatic joint to the ground), the pole hangs on a hinge at
the cart's top (a revolute joint). Each step pushes the cart with a horizontal force and
advances the world by 1/60 s. The observation is the NumPy array
(cart position, cart velocity, pole angle, pole angular velocity); the angle is 0 upright
and positive counter-clockwise (the pole leaning left). An episode ends when the pole
leans more than 12 degrees or the cart leaves the 2.4 m of rail either side.

    python3 examples/python/cartpole.py            # runs the controller for 1000 steps
"""

import argparse
import math

import numpy as np

import pivex


class CartPole:
    """reset() -> observation; step(force) -> (observation, reward, done, info)."""

    dt = 1.0 / 60.0
    max_force = 10.0
    max_angle = math.radians(12.0)
    max_position = 2.4

    def __init__(self, seed=None):
        self.rng = np.random.default_rng(seed)
        self.world = None

    def reset(self, seed=None):
        if seed is not None:
            self.rng = np.random.default_rng(seed)
        world = pivex.World((0, -9.8))
        ground = world.create_body()
        self.cart = world.create_body(type=pivex.DYNAMIC, position=(0, 1))
        self.cart.create_fixture(pivex.PolygonShape.box(0.25, 0.1), density=20.0)  # 1 kg
        self.pole = world.create_body(type=pivex.DYNAMIC, position=(0, 1.5))
        self.pole.create_fixture(pivex.PolygonShape.box(0.025, 0.5), density=2.0)  # 0.1 kg, 1 m long

        rail = pivex.PrismaticJointDef()
        rail.initialize(ground, self.cart, (0, 1), (1, 0))
        self.rail = world.create_joint(rail)
        hinge = pivex.RevoluteJointDef()
        hinge.initialize(self.cart, self.pole, (0, 1))
        self.hinge = world.create_joint(hinge)
        self.world = world

        # A small random start: lean, and push the pole and the cart a little.
        states = world.body_states()
        row = world.bodies.index(self.pole)
        angle, spin, drift = self.rng.uniform(-0.05, 0.05, size=3)
        pivot = np.array([0.0, 1.0])
        states[row, 0:2] = pivot + 0.5 * np.array([-math.sin(angle), math.cos(angle)])
        states[row, 2] = angle
        states[row, 5] = spin
        world.set_body_states(states)
        self.cart.linear_velocity = (drift, 0)
        self.pole.linear_velocity = (drift - 0.5 * spin * math.cos(angle), -0.5 * spin * math.sin(angle))
        self.steps = 0
        return self.observation()

    def observation(self):
        return np.array([self.rail.joint_translation, self.rail.joint_speed,
                         self.hinge.joint_angle, self.hinge.joint_speed], dtype=np.float32)

    def step(self, action):
        force = float(np.clip(action, -self.max_force, self.max_force))
        self.cart.apply_force((force, 0), self.cart.world_center)
        self.world.step(self.dt)
        self.steps += 1
        obs = self.observation()
        done = bool(abs(obs[2]) > self.max_angle or abs(obs[0]) > self.max_position)
        return obs, 1.0, done, {"steps": self.steps}


def balance(obs):
    """A PD controller on the pole angle whose target leans the pole towards the rail's centre.

    A pole leaning left (angle > 0) is caught by pushing the cart left; to bring the cart back
    from the right, the pole is first made to lean left, towards the centre."""
    x, v, angle, spin = (float(o) for o in obs)
    target = 0.04 * x + 0.08 * v
    return -(40.0 * (angle - target) + 8.0 * spin)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--steps", type=int, default=1000)
    parser.add_argument("--seed", type=int, default=0)
    args = parser.parse_args()
    env = CartPole(args.seed)
    obs = env.reset()
    total = 0.0
    for _ in range(args.steps):
        obs, reward, done, info = env.step(balance(obs))
        total += reward
        if done:
            break
    print("balanced for %d steps (%.1f s); final x %.3f m, angle %.4f rad"
          % (info["steps"], info["steps"] * env.dt, obs[0], obs[2]))


if __name__ == "__main__":
    main()
