"""The same scenes stepped from Python and from C++ end in the same state, and the contact
events reach Python in the order C++ listeners hear them."""

import numpy as np

import scenes


def test_pyramid20_from_python_ends_like_the_cpp_benchmark():
    world = scenes.build_pyramid20()
    assert world.body_count == 211
    for _ in range(720):
        world.step(scenes.DT, 8, 3)
    # The benchmark hashes the same float32 bytes as body_states() holds, in the same order.
    expected = scenes.reference("pyramid20", 720)
    assert expected == ["bench %016x" % scenes.fnv1a(world.body_states().tobytes())]


def test_every_shape_and_joint_kind_ends_in_the_cpp_state():
    world = scenes.build_machine()
    assert world.joint_count == 10
    for _ in range(240):
        world.step(scenes.DT)
    assert np.isfinite(world.body_states()).all()
    assert scenes.reference("machine", 240) == ["hash %016x" % world.state_hash()]


def test_contact_events_come_in_the_cpp_order():
    world = scenes.build_events()
    log = scenes.EventLog()
    world.set_contact_listener(log)
    for i in range(150):
        log.lines.append("step %d" % i)
        world.step(scenes.DT)
    log.lines.append("hash %016x" % world.state_hash())
    expected = scenes.reference("events", 150)
    kinds = {line.split()[0] for line in expected}
    assert {"begin", "end", "pre", "post"} <= kinds, "the scene must show every kind of event"
    assert log.lines == expected


def test_state_hash_is_fnv1a_over_the_state_array():
    world = scenes.build_machine()
    world.step(scenes.DT)
    # The golden tests' hash: FNV-1a 64 with offset basis 1469598103934665603.
    assert world.state_hash() == scenes.fnv1a(world.body_states().tobytes(), basis=1469598103934665603)
