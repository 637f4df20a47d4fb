"""The ten joint kinds through the bindings: definitions with their defaults and Initialize
helpers, the joints' accessors, and each kind doing what it is for."""

import math

import pytest

import pivex

DT = 1.0 / 60.0


class Rig(pivex.World):
    """A world with its static ground body (a World subclass may carry attributes)."""

    def __init__(self):
        super().__init__((0, -10))
        self.ground = self.create_body()


@pytest.fixture
def world():
    return Rig()


def dynamic(world, position, shape=None, density=1.0, **fields):
    body = world.create_body(type=pivex.DYNAMIC, position=position, **fields)
    body.create_fixture(shape or pivex.PolygonShape.box(0.5, 0.5), density)
    return body


def run(world, steps, each=None):
    for _ in range(steps):
        world.step(DT)
        if each:
            each()


def test_definition_defaults():
    assert pivex.PulleyJointDef().collide_connected and not pivex.RevoluteJointDef().collide_connected
    rope = pivex.RopeJointDef()
    assert (rope.local_anchor_a, rope.local_anchor_b, rope.max_length) == ((-1, 0), (1, 0), 0)
    wheel = pivex.WheelJointDef()
    assert (wheel.local_axis_a, wheel.frequency_hz) == ((1, 0), 2) and wheel.damping_ratio == pytest.approx(0.7)
    mouse = pivex.MouseJointDef()
    assert (mouse.frequency_hz, mouse.max_force) == (5, 0)
    assert pivex.DistanceJointDef().length == 1 and pivex.GearJointDef().ratio == 1
    assert pivex.PrismaticJointDef().local_axis_a == (1, 0)
    assert pivex.WeldJointDef().type == pivex.JointType.WELD


def test_pendulum_period(world):
    # A small bob on a 2 m arm released 0.1 rad from the vertical: T = 2 pi sqrt(I / (m g L)).
    length, angle = 2.0, 0.1
    bob = dynamic(world, (length * math.sin(angle), 10 - length * math.cos(angle)), pivex.CircleShape(0.05))
    hinge = pivex.RevoluteJointDef()
    hinge.initialize(world.ground, bob, (0, 10))
    joint = world.create_joint(hinge)
    assert isinstance(joint, pivex.RevoluteJoint) and joint.type == pivex.JointType.REVOLUTE
    assert tuple(joint.anchor_a) == pytest.approx((0, 10)) and tuple(joint.anchor_b) == pytest.approx((0, 10))
    crossings = []
    step = 0
    last = bob.position.x
    while len(crossings) < 5 and step < 2000:
        world.step(DT / 4, 8, 3)
        step += 1
        x = bob.position.x
        if (last > 0) != (x > 0):
            crossings.append((step - 1 + last / (last - x)) * DT / 4)
        last = x
    period = (crossings[4] - crossings[0]) / 2
    m = bob.mass
    inertia = 0.5 * m * 0.05**2 + m * length**2
    expected = 2 * math.pi * math.sqrt(inertia / (m * 10 * length))
    assert period == pytest.approx(expected, rel=0.01)


def test_revolute_motor_and_limits(world):
    wheel = dynamic(world, (0, 5), pivex.CircleShape(1))
    d = pivex.RevoluteJointDef(enable_motor=True, motor_speed=2.0, max_motor_torque=100)
    d.initialize(world.ground, wheel, (0, 5))
    joint = world.create_joint(d)
    run(world, 60)
    assert joint.joint_speed == pytest.approx(2.0, rel=1e-3)
    assert joint.get_motor_torque(60) > 0 and joint.get_reaction_torque(60) == 0
    joint.motor_enabled = False
    joint.limit_enabled = True
    joint.set_limits(-0.25, 0.25)
    assert (joint.lower_limit, joint.upper_limit, joint.limit_enabled) == (-0.25, 0.25, True)
    joint.motor_enabled = True
    joint.motor_speed = -3.0
    run(world, 120)
    assert joint.joint_angle == pytest.approx(-0.25, abs=0.04)


def test_prismatic_limit_and_motor(world):
    slider = dynamic(world, (0, 5))
    d = pivex.PrismaticJointDef(enable_limit=True, lower_translation=-1, upper_translation=1.5,
                                enable_motor=True, motor_speed=1.0, max_motor_force=1000)
    d.initialize(world.ground, slider, (0, 5), (0, 2))
    joint = world.create_joint(d)
    assert joint.local_axis_a == (0, 1)  # normalised
    run(world, 30)
    assert joint.joint_speed == pytest.approx(1.0, abs=0.01)
    run(world, 150)
    assert joint.joint_translation == pytest.approx(1.5, abs=0.01)
    assert slider.angle == pytest.approx(0, abs=1e-4) and slider.position.x == pytest.approx(0, abs=1e-3)


def test_distance_rope_and_weld(world):
    a = dynamic(world, (0, 5))
    d = pivex.DistanceJointDef()
    d.initialize(world.ground, a, (0, 8), (0, 5))
    assert d.length == pytest.approx(3)
    rod = world.create_joint(d)
    b = dynamic(world, (4, 5))
    rope = world.create_joint(pivex.RopeJointDef(body_a=world.ground, body_b=b, local_anchor_a=(4, 8),
                                                 local_anchor_b=(0, 0), max_length=2))
    c = dynamic(world, (1, 5), angle=0.3)
    w = pivex.WeldJointDef()
    w.initialize(a, c, (0.5, 5))
    assert w.reference_angle == pytest.approx(0.3)
    weld = world.create_joint(w)
    run(world, 120)
    assert (a.position - (0, 8)).length() == pytest.approx(3, abs=0.01)
    assert (b.position - (4, 8)).length() == pytest.approx(2, abs=0.01)
    assert rope.max_length == 2
    assert c.angle - a.angle == pytest.approx(0.3, abs=0.035)
    assert weld.reference_angle == pytest.approx(0.3) and rod.length == pytest.approx(3)


def test_pulley_keeps_its_rope_length(world):
    left = dynamic(world, (-2, 5))
    right = dynamic(world, (2, 5), density=3)  # outweighs the left side even with the ratio 2
    d = pivex.PulleyJointDef()
    d.initialize(left, right, (-2, 10), (2, 10), (-2, 5.5), (2, 5.5), 2.0)
    joint = world.create_joint(d)
    constant = joint.length_a + 2 * joint.length_b
    run(world, 90)
    assert joint.current_length_a + 2 * joint.current_length_b == pytest.approx(constant, abs=0.01)
    assert joint.current_length_b > joint.length_b + 0.5 and joint.ratio == 2
    assert (joint.ground_anchor_a, joint.ground_anchor_b) == ((-2, 10), (2, 10))


def test_gear_couples_two_hinges(world):
    gear1 = dynamic(world, (0, 5), pivex.CircleShape(1))
    gear2 = dynamic(world, (3, 5), pivex.CircleShape(2))
    h1 = pivex.RevoluteJointDef(enable_motor=True, motor_speed=1.0, max_motor_torque=1000)
    h1.initialize(world.ground, gear1, (0, 5))
    h2 = pivex.RevoluteJointDef()
    h2.initialize(world.ground, gear2, (3, 5))
    j1, j2 = world.create_joint(h1), world.create_joint(h2)
    gear = world.create_joint(pivex.GearJointDef(joint1=j1, joint2=j2, ratio=2))
    assert (gear.joint1, gear.joint2, gear.ratio) == (j1, j2, 2)
    run(world, 60)
    assert j1.joint_angle == pytest.approx(1.0, abs=0.02)
    assert j1.joint_angle + 2 * j2.joint_angle == pytest.approx(0, abs=1e-3)


def test_wheel_mouse_and_friction(world):
    cart = world.create_body(type=pivex.KINEMATIC, position=(0, 5))
    tyre = dynamic(world, (0, 4), pivex.CircleShape(0.5))
    w = pivex.WheelJointDef(enable_motor=True, motor_speed=-5, max_motor_torque=100, frequency_hz=4)
    w.initialize(cart, tyre, (0, 4), (0, 1))
    wheel = world.create_joint(w)
    assert wheel.spring_frequency_hz == 4 and wheel.local_axis_a == (0, 1)

    grabbed = dynamic(world, (10, 5))
    mouse = world.create_joint(pivex.MouseJointDef(body_a=world.ground, body_b=grabbed, target=(10, 5),
                                                   max_force=1000 * grabbed.mass))
    mouse.target = (12, 7)

    puck = world.create_body(type=pivex.DYNAMIC, position=(20, 0), gravity_scale=0, linear_velocity=(2, 0))
    puck.create_fixture(pivex.CircleShape(0.5), 1.0)
    f = pivex.FrictionJointDef(max_force=puck.mass * 2, max_torque=1)
    f.initialize(world.ground, puck, (20, 0))
    friction = world.create_joint(f)
    run(world, 90)
    assert wheel.joint_speed == pytest.approx(-5, abs=0.05)
    assert wheel.joint_translation == pytest.approx(-10 * tyre.mass / (tyre.mass * (2 * math.pi * 4) ** 2), abs=0.02)
    assert tuple(grabbed.position) == pytest.approx((12, 7), abs=0.05) and mouse.target == (12, 7)
    # 2 m/s against a deceleration of 2 m/s^2 stops after 1 s, 1 m further on.
    assert puck.linear_velocity.length() == pytest.approx(0, abs=1e-3)
    assert puck.position.x == pytest.approx(21, abs=0.05)
    assert friction.max_force == pytest.approx(puck.mass * 2)


def test_joint_lists_and_other_bodies(world):
    a = dynamic(world, (0, 5))
    b = dynamic(world, (1, 5))
    weld = world.create_joint(pivex.WeldJointDef(body_a=a, body_b=b, user_data="glue"))
    rope = world.create_joint(pivex.RopeJointDef(body_a=world.ground, body_b=a, max_length=5))
    assert world.joints == [rope, weld] and a.joints == [rope, weld] and b.joints == [weld]
    assert (weld.body_a, weld.body_b, weld.user_data, weld.active) == (a, b, "glue", True)
    b.active = False
    assert not weld.active
