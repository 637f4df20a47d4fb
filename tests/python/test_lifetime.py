"""Handles know when the world destroyed their objects, worlds stay alive while handles
refer to them, and a locked world refuses changes with an exception instead of crashing."""

import gc
import weakref

import pytest

import pivex


@pytest.fixture
def rig():
    """A ground, two dynamic boxes hinged to it and to each other, and a gear on the hinges."""
    world = pivex.World((0, -10))
    ground = world.create_body()
    ground.create_fixture(pivex.EdgeShape((-10, 0), (10, 0)))
    a = world.create_body(type="dynamic", position=(0, 2))
    a.create_fixture(pivex.PolygonShape.box(0.5, 0.5), 1.0)
    a.create_fixture(pivex.CircleShape(0.3, (0, 0.5)), 1.0)
    b = world.create_body(type="dynamic", position=(2, 2))
    b.create_fixture(pivex.PolygonShape.box(0.5, 0.5), 1.0)
    hinge_a = pivex.RevoluteJointDef()
    hinge_a.initialize(ground, a, (0, 2))
    ja = world.create_joint(hinge_a)
    hinge_b = pivex.RevoluteJointDef()
    hinge_b.initialize(ground, b, (2, 2))
    jb = world.create_joint(hinge_b)
    gear = world.create_joint(pivex.GearJointDef(joint1=ja, joint2=jb, ratio=2))
    return world, ground, a, b, ja, jb, gear


def assert_destroyed(*handles):
    for h in handles:
        assert not h.alive
        assert "destroyed" in repr(h)
        with pytest.raises(pivex.DestroyedError, match="destroyed"):
            h.user_data
    for attribute in ("position", "fixtures", "mass"):
        for h in handles:
            if isinstance(h, pivex.Body):
                with pytest.raises(pivex.DestroyedError, match="this body was destroyed"):
                    getattr(h, attribute)


def test_destroying_a_body_destroys_its_fixtures_joints_and_gears(rig):
    world, ground, a, b, ja, jb, gear = rig
    fixtures = a.fixtures
    world.destroy_body(a)
    assert_destroyed(a, *fixtures, ja, gear)
    with pytest.raises(pivex.DestroyedError, match="this fixture was destroyed"):
        fixtures[0].body
    with pytest.raises(pivex.DestroyedError, match="this joint was destroyed"):
        ja.get_reaction_force(60)
    with pytest.raises(pivex.DestroyedError):
        world.destroy_body(a)
    assert jb.alive and b.alive and world.joint_count == 1 and world.joints == [jb]
    world.step(1 / 60)


def test_destroying_a_joint_destroys_the_gear_that_couples_it(rig):
    world, ground, a, b, ja, jb, gear = rig
    world.destroy_joint(jb)
    assert_destroyed(jb, gear)
    assert ja.alive and world.joint_count == 1
    with pytest.raises(pivex.DestroyedError):
        gear.joint1


def test_destroying_a_fixture(rig):
    world, ground, a, b, ja, jb, gear = rig
    circle, box = a.fixtures
    a.destroy_fixture(circle)
    assert_destroyed(circle)
    assert a.fixtures == [box] and box.alive
    with pytest.raises(ValueError, match="another body"):
        b.destroy_fixture(box)


def test_destruction_listener_hears_implicit_destructions_in_engine_order(rig):
    world, ground, a, b, ja, jb, gear = rig
    heard = []

    class Listener(pivex.DestructionListener):
        def say_goodbye(self, thing):
            # The object is still usable during the call.
            heard.append((thing, thing.alive, type(thing).__name__, thing.user_data))

    world.set_destruction_listener(Listener())
    circle, box = a.fixtures
    circle.user_data = "circle"
    world.destroy_body(a)
    # The gear goes before the hinge it couples; fixtures newest first.
    assert heard == [(gear, True, "GearJoint", None), (ja, True, "RevoluteJoint", None),
                     (circle, True, "Fixture", "circle"), (box, True, "Fixture", None)]
    heard.clear()
    world.destroy_joint(jb)  # explicit: not announced
    assert heard == []


def test_handles_keep_their_world_alive_and_identity_holds():
    def make():
        world = pivex.World((0, -10))
        body = world.create_body(type="dynamic", user_data={"name": "ball"})
        body.create_fixture(pivex.CircleShape(0.5), 1.0)
        return body, weakref.ref(world)

    body, world_ref = make()
    gc.collect()
    assert world_ref() is not None
    body.world.step(1 / 60)
    assert body.position.y < 0
    assert body.world.bodies[0] is body and body.fixtures[0] is body.fixtures[0]
    assert body.user_data == {"name": "ball"}
    del body
    gc.collect()
    assert world_ref() is None


def test_user_data_outlives_the_python_handle():
    world = pivex.World((0, 0))
    world.create_body(user_data="first")
    gc.collect()
    assert world.bodies[0].user_data == "first"


def test_reference_cycles_through_listeners_and_user_data_are_collected():
    world = pivex.World((0, -10))
    body = world.create_body(type="dynamic")

    class Env(pivex.ContactListener):
        def begin_contact(self, contact):
            pass

    env = Env()
    env.world = world
    env.body = body
    world.set_contact_listener(env)
    body.user_data = env
    ref = weakref.ref(world)
    del world, body, env
    gc.collect()
    assert ref() is None


def locked_operations(world, body, other):
    return {
        "create_body": lambda: world.create_body(),
        "destroy_body": lambda: world.destroy_body(other),
        "create_fixture": lambda: body.create_fixture(pivex.CircleShape(1), 1.0),
        "destroy_fixture": lambda: other.destroy_fixture(other.fixtures[0]),
        "create_joint": lambda: world.create_joint(pivex.WeldJointDef(body_a=body, body_b=other)),
        "step": lambda: world.step(1 / 60),
        "set_transform": lambda: body.set_transform((0, 5), 0),
        "set_type": lambda: setattr(body, "type", pivex.STATIC),
        "set_active": lambda: setattr(other, "active", False),
        "set_mass_data": lambda: setattr(body, "mass_data", pivex.MassData(2, (0, 0), 1)),
        "set_body_states": lambda: world.set_body_states(world.body_states()),
        "dump": lambda: world.dump(),
    }


@pytest.mark.parametrize("operation", sorted(locked_operations(None, None, None)))
@pytest.mark.parametrize("event", ["begin_contact", "pre_solve", "post_solve", "query", "ray_cast", "goodbye"])
def test_changing_the_world_from_a_callback_raises(operation, event):
    world = pivex.World((0, -10))
    ground = world.create_body()
    ground.create_fixture(pivex.EdgeShape((-5, 0), (5, 0)))
    body = world.create_body(type="dynamic", position=(0, 0.45))
    body.create_fixture(pivex.PolygonShape.box(0.5, 0.5), 1.0)
    other = world.create_body(type="dynamic", position=(3, 0.45))
    other.create_fixture(pivex.PolygonShape.box(0.5, 0.5), 1.0)
    doomed = world.create_body(type="dynamic", position=(-3, 3))
    doomed.create_fixture(pivex.CircleShape(0.5), 1.0)
    calls = []

    def attempt(*args):
        calls.append(world.locked)
        locked_operations(world, body, other)[operation]()

    if event == "query":
        with pytest.raises(pivex.LockedError, match="locked"):
            world.query_aabb(attempt, ((-1, -1), (1, 1)))
    elif event == "ray_cast":
        with pytest.raises(pivex.LockedError, match="locked"):
            world.ray_cast(attempt, (0, 5), (0, -5))
    elif event == "goodbye":
        world.set_destruction_listener(attempt)
        with pytest.raises(pivex.LockedError, match="locked"):
            world.destroy_body(doomed)
    else:
        world.set_contact_listener(**{event: attempt})
        with pytest.raises(pivex.LockedError, match="locked"):
            world.step(1 / 60)
    assert calls and all(calls), "the callback must have run with the world locked"
    # The world is intact: it steps on, and the refused change did not happen.
    world.set_contact_listener(None)
    world.step(1 / 60)
    assert world.body_count == (4 if event != "goodbye" else 3)
    assert other.active and body.type == pivex.DYNAMIC


def box_on_ground():
    """A world whose first step makes one touching contact: a box resting on an edge."""
    world = pivex.World((0, -10))
    world.create_body().create_fixture(pivex.EdgeShape((-5, 0), (5, 0)))
    body = world.create_body(type="dynamic", position=(0, 0.45))
    body.create_fixture(pivex.PolygonShape.box(0.5, 0.5), 1.0)
    return world, body


def test_contact_handles_live_until_the_callback_returns():
    world, body = box_on_ground()
    kept = []
    world.set_contact_listener(begin_contact=kept.append)
    world.step(1 / 60)
    assert kept and not kept[0].valid
    with pytest.raises(pivex.DestroyedError, match="no longer valid"):
        kept[0].fixture_a
    listed = world.contacts
    assert listed[0].touching and listed[0].valid and len(listed[0].world_manifold.points) == 2
    world.step(1 / 60)
    with pytest.raises(pivex.DestroyedError):
        listed[0].manifold


def test_an_exception_in_a_callback_leaves_the_step_and_skips_later_callbacks():
    world = pivex.World((0, -10))
    world.create_body().create_fixture(pivex.EdgeShape((-5, 0), (5, 0)))
    for x in (-2, 0, 2):
        world.create_body(type="dynamic", position=(x, 0.45)).create_fixture(pivex.PolygonShape.box(0.5, 0.5), 1.0)
    calls = []

    def fail(contact):
        calls.append(contact)
        raise KeyError("from the listener")

    world.set_contact_listener(begin_contact=fail)
    with pytest.raises(KeyError, match="from the listener"):
        world.step(1 / 60)
    assert len(calls) == 1
    assert world.contact_count == 3
    world.step(1 / 60)  # nothing left over


def test_objects_of_another_world_are_refused(rig):
    world, ground, a, b, ja, jb, gear = rig
    other = pivex.World((0, -10))
    stranger = other.create_body(type="dynamic")
    with pytest.raises(ValueError, match="another world"):
        world.create_joint(pivex.DistanceJointDef(body_a=a, body_b=stranger))
    with pytest.raises(ValueError, match="another world"):
        pivex.WeldJointDef().initialize(a, stranger, (0, 0))
    with pytest.raises(ValueError, match="another world"):
        other.destroy_body(a)
    with pytest.raises(ValueError, match="another world"):
        other.destroy_joint(ja)
    with pytest.raises(ValueError, match="another world"):
        other.create_joint(pivex.GearJointDef(joint1=ja, joint2=jb))
    weld = world.create_joint(pivex.WeldJointDef(body_a=a, body_b=b))
    with pytest.raises(ValueError, match="revolute or prismatic"):
        world.create_joint(pivex.GearJointDef(joint1=ja, joint2=weld))
    with pytest.raises(ValueError, match="no body_b"):
        world.create_joint(pivex.RopeJointDef(body_a=a))
    assert other.joint_count == 0 and world.joint_count == 4


def test_the_world_keeps_its_listeners_alive():
    world, body = box_on_ground()
    heard = []

    class Listener(pivex.ContactListener):
        def begin_contact(self, contact):
            heard.append("begin")

    world.set_contact_listener(Listener())
    world.set_destruction_listener(lambda thing: heard.append(type(thing).__name__))
    gc.collect()
    world.step(1 / 60)
    world.destroy_body(body)
    assert heard == ["begin", "Fixture"]
    assert isinstance(world.contact_listener, Listener)
