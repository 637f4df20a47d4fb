"""Python twins of the scenes of reference/PythonReference.cpp, built in the same order
with the same values, and the helpers that run the C++ program."""

import os
import struct
import subprocess

import pytest

import pivex

DT = 1.0 / 60.0


def reference(scene, steps):
    """The lines the C++ reference program prints for a scene."""
    program = os.environ.get("PIVEX_REFERENCE")
    if not program:
        pytest.skip("PIVEX_REFERENCE is not set (run the tests through ctest)")
    out = subprocess.run([program, scene, str(steps)], check=True, capture_output=True, text=True)
    return out.stdout.splitlines()


def bits(value):
    """The bit pattern of a float32, as the reference program prints it."""
    return struct.unpack("<I", struct.pack("<f", value))[0]


def fnv1a(data, basis=0xCBF29CE484222325):
    h = basis
    for byte in data:
        h = ((h ^ byte) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


def add_body(world, type, position, angle=0.0):
    return world.create_body(type=type, position=position, angle=angle, user_data=world.body_count)


def build_pyramid20():
    """pyramid20 of the benchmark: 20 rows of boxes landing on an edge."""
    world = pivex.World((0, -10))
    world.allow_sleeping = False
    ground = world.create_body()
    ground.create_fixture(pivex.EdgeShape((-40, 0), (40, 0)), 0.0)
    box = pivex.PolygonShape.box(0.5, 0.5)
    x = [-7.0, 0.75]
    for i in range(20):
        y = list(x)
        for _ in range(i, 20):
            body = world.create_body(type=pivex.DYNAMIC, position=y)
            body.create_fixture(box, 5.0)
            y[0] += 1.125
        x[0] += 0.5625
        x[1] += 1.25
    return world


def build_events():
    world = pivex.World((0, -10))
    ground = add_body(world, pivex.STATIC, (0, 0))
    ground.create_fixture(pivex.EdgeShape((-20, 0), (20, 0)), 0.0)
    add_body(world, pivex.DYNAMIC, (0, 2)).create_fixture(pivex.PolygonShape.box(0.5, 0.5), density=1, friction=0.3)
    add_body(world, pivex.DYNAMIC, (0.25, 4)).create_fixture(pivex.CircleShape(0.5), density=1, restitution=0.5)
    add_body(world, pivex.STATIC, (3, 1.5)).create_fixture(pivex.CircleShape(1.0), 0.0, is_sensor=True)
    add_body(world, pivex.DYNAMIC, (3, 4)).create_fixture(pivex.CircleShape(0.25), 2.0)
    return world


def build_machine():
    world = pivex.World((0, -10))
    ground = add_body(world, pivex.STATIC, (0, 0))
    ground.create_fixture(pivex.ChainShape.loop([(-30, 0), (30, 0), (30, 30), (-30, 30)]), 0.0)
    ground.create_fixture(pivex.ChainShape.chain([(-28, 6), (-20, 3), (-14, 2.5)]), 0.0)

    wheel = add_body(world, pivex.DYNAMIC, (-10, 10))
    wheel.create_fixture(pivex.CircleShape(1.0), 1.0)
    rj = pivex.RevoluteJointDef(enable_motor=True, motor_speed=1.5, max_motor_torque=50)
    rj.initialize(ground, wheel, (-10, 10))
    revolute = world.create_joint(rj)

    slider = add_body(world, pivex.DYNAMIC, (-6, 10))
    slider.create_fixture(pivex.PolygonShape.box(0.5, 0.25), 2.0)
    pj = pivex.PrismaticJointDef(enable_limit=True, lower_translation=-2, upper_translation=2)
    pj.initialize(ground, slider, (-6, 10), (0, 1))
    prismatic = world.create_joint(pj)

    world.create_joint(pivex.GearJointDef(body_a=wheel, body_b=slider, joint1=revolute, joint2=prismatic, ratio=0.5))

    bob = add_body(world, pivex.DYNAMIC, (0, 12))
    bob.create_fixture(pivex.CircleShape(0.5), 1.0)
    dj = pivex.DistanceJointDef(frequency_hz=2, damping_ratio=0.25)
    dj.initialize(ground, bob, (2, 20), (0, 12))
    world.create_joint(dj)
    world.create_joint(pivex.RopeJointDef(body_a=ground, body_b=bob, local_anchor_a=(0, 20), local_anchor_b=(0, 0),
                                          max_length=9))

    left = add_body(world, pivex.DYNAMIC, (6, 8))
    left.create_fixture(pivex.PolygonShape.box(0.5, 0.5), 1.0)
    right = add_body(world, pivex.DYNAMIC, (10, 8))
    right.create_fixture(pivex.PolygonShape.box(0.5, 0.5), 2.0)
    puj = pivex.PulleyJointDef()
    puj.initialize(left, right, (6, 15), (10, 15), (6, 8.5), (10, 8.5), 1.5)
    world.create_joint(puj)

    cart = add_body(world, pivex.DYNAMIC, (14, 2))
    cart.create_fixture(pivex.PolygonShape([(-1.5, -0.5), (1.5, -0.5), (1.0, 0.5), (-1.0, 0.5)]), 1.0)
    tyre = add_body(world, pivex.DYNAMIC, (14, 1))
    tyre.create_fixture(pivex.CircleShape(0.5), 1.0, friction=0.9)
    wj = pivex.WheelJointDef(enable_motor=True, motor_speed=-4, max_motor_torque=20, frequency_hz=4)
    wj.initialize(cart, tyre, (14, 1), (0, 1))
    world.create_joint(wj)

    flag = add_body(world, pivex.DYNAMIC, (14, 3), 0.25)
    flag.create_fixture(pivex.EdgeShape((0, -0.5), (0, 0.5)), 0.0)
    flag.create_fixture(pivex.PolygonShape.box(0.25, 0.25), 0.5)
    wd = pivex.WeldJointDef()
    wd.initialize(cart, flag, (14, 2.5))
    world.create_joint(wd)

    puck = add_body(world, pivex.DYNAMIC, (20, 0.5))
    puck.create_fixture(pivex.CircleShape(0.5), 1.0)
    puck.linear_velocity = (-3, 0)
    fj = pivex.FrictionJointDef(max_force=2, max_torque=1)
    fj.initialize(ground, puck, (20, 0.5))
    world.create_joint(fj)

    grabbed = add_body(world, pivex.DYNAMIC, (24, 5))
    grabbed.create_fixture(pivex.PolygonShape.box(0.5, 0.5), 1.0)
    mouse = world.create_joint(pivex.MouseJointDef(body_a=ground, body_b=grabbed, target=(24, 5), max_force=200))
    mouse.target = (26, 9)
    return world


class EventLog(pivex.ContactListener):
    """Writes the contact events in the reference program's format."""

    def __init__(self):
        self.lines = []

    @staticmethod
    def tags(contact):
        return "%d %d" % (contact.fixture_a.body.user_data, contact.fixture_b.body.user_data)

    def begin_contact(self, contact):
        self.lines.append("begin " + self.tags(contact))

    def end_contact(self, contact):
        self.lines.append("end " + self.tags(contact))

    def pre_solve(self, contact, old_manifold):
        self.lines.append("pre %s %d %d" % (self.tags(contact), contact.manifold.point_count, old_manifold.point_count))

    def post_solve(self, contact, impulse):
        self.lines.append("post %s %d %08x" % (self.tags(contact), impulse.count, bits(impulse.normal_impulses[0])))
