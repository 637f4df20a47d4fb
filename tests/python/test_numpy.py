"""The NumPy state access: body_states() and set_body_states()."""

import numpy as np
import pytest

import pivex
import scenes


def stack():
    world = pivex.World((0, -10))
    world.create_body().create_fixture(pivex.EdgeShape((-10, 0), (10, 0)))
    for i in range(5):
        body = world.create_body(type="dynamic", position=(0.1 * i, 0.5 + 1.05 * i), angle=0.01 * i)
        body.create_fixture(pivex.PolygonShape.box(0.5, 0.5), 1.0)
    return world


def test_states_are_the_bodies_in_list_order():
    world = stack()
    for _ in range(20):
        world.step(scenes.DT)
    states = world.body_states()
    assert states.shape == (6, 6) and states.dtype == np.float32 and states.flags.c_contiguous
    expected = [(*b.position, b.angle, *b.linear_velocity, b.angular_velocity) for b in world.bodies]
    assert states.tolist() == [list(row) for row in expected]
    out = np.empty((6, 6), np.float32)
    assert world.body_states(out=out) is not None and np.array_equal(out, states)
    with pytest.raises(ValueError, match=r"\(6, 6\)"):
        world.body_states(out=np.empty((5, 6), np.float32))
    with pytest.raises(TypeError):
        world.body_states(out=np.empty((6, 6), np.float64))


def test_writing_back_unchanged_states_changes_nothing():
    world, twin = stack(), stack()
    for w in (world, twin):
        for _ in range(30):
            w.step(scenes.DT)
    world.set_body_states(world.body_states())
    world.set_body_states(world.body_states().astype(np.float64))  # converted to float32 exactly
    assert world.state_hash() == twin.state_hash()
    for w in (world, twin):
        for _ in range(60):
            w.step(scenes.DT)
    assert world.state_hash() == twin.state_hash()


def test_written_states_move_and_spin_the_bodies():
    world = stack()
    states = world.body_states()
    states[:, 0] += 3.0
    states[:-1, 2] = 0.5  # the boxes; the ground, created first, is last in the list
    states[:, 3:5] = (1.5, -2.0)
    states[:, 5] = 0.25
    world.set_body_states(states)
    got = world.body_states()
    dynamic = [b.type == pivex.DYNAMIC for b in world.bodies]
    assert np.array_equal(got[:, :3], states[:, :3])
    assert np.array_equal(got[dynamic, 3:], states[dynamic, 3:])
    ground = world.bodies[-1]
    assert ground.type == pivex.STATIC and ground.linear_velocity == (0, 0)  # a static body has no velocity
    assert ground.position == (3, 0)
    # The moved fixtures were re-boxed at once: a query at the new place finds the ground.
    assert ground.fixtures[0] in world.query_aabb(((12, -0.1), (12.5, 0.1)))


def test_bad_state_arrays_are_refused_untouched():
    world = stack()
    before = world.body_states()
    for bad in (np.zeros((5, 6)), np.zeros((6, 5)), np.zeros(36)):
        with pytest.raises(ValueError, match="shape"):
            world.set_body_states(bad)
    poisoned = before.copy()
    poisoned[3, 1] = np.nan
    with pytest.raises(ValueError, match="row 3"):
        world.set_body_states(poisoned)
    assert np.array_equal(world.body_states(), before)
