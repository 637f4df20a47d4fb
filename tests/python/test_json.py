"""pivex.json: scene documents written from and read into worlds, with names."""

import numpy as np
import pytest

import pivex
import pivex.json as pj
import scenes

GOLDEN_BASIS = 1469598103934665603


def stepped_machine(steps=30):
    world = scenes.build_machine()
    for _ in range(steps):
        world.step(scenes.DT)
    return world


def test_save_and_load_give_back_the_state():
    world = stepped_machine()
    loaded = pj.loads(pj.dumps(world))
    assert (loaded.body_count, loaded.joint_count) == (world.body_count, world.joint_count)
    # The reader creates the bodies in document order, so the new list runs the other way.
    reversed_states = np.ascontiguousarray(world.body_states()[::-1])
    assert loaded.state_hash() == scenes.fnv1a(reversed_states.tobytes(), GOLDEN_BASIS)
    again = pj.loads(pj.dumps(loaded))
    assert again.state_hash() == world.state_hash()
    assert {j.type for j in again.joints} == {j.type for j in world.joints}


def test_files_and_readable_floats(tmp_path):
    world = stepped_machine(5)
    path = tmp_path / "machine.json"
    pj.dump(world, path, readable_floats=True)
    text = path.read_text()
    # The tyre's friction 0.9: a number in readable mode, the hex of its bits otherwise.
    assert '"friction" : 0.89999997' in text and "3F666666" not in text
    assert '"friction" : "3F666666"' in pj.dumps(world)
    assert pj.load(str(path)).state_hash() == pj.loads(pj.dumps(world)).state_hash()
    with pytest.raises(OSError, match="Could not open file .* for writing"):
        pj.dump(world, tmp_path / "missing" / "x.json")
    assert pj.Serializer.float_to_hex(1.5) == "3FC00000" and pj.Serializer.hex_to_float("C1200000") == -10


def test_names_are_written_read_and_forgotten_with_their_objects():
    world = pivex.World((0, -10))
    barrels = [world.create_body(type="dynamic", position=(i, 0)) for i in range(3)]
    water = barrels[0].create_fixture(pivex.CircleShape(0.5), 1.0)
    rope = world.create_joint(pivex.RopeJointDef(body_a=barrels[0], body_b=barrels[1], max_length=2))
    writer = pj.Serializer()
    for b in barrels[:2]:
        writer.set_body_name(b, "barrel")
    writer.set_fixture_name(water, "water")
    writer.set_joint_name(rope, "rope")
    text = writer.write_to_string(world)
    assert [writer.lookup_body_index(b) for b in barrels] == [2, 1, 0]  # newest first
    assert writer.lookup_joint_index(rope) == 0

    reader = pj.Serializer()
    loaded = reader.read_from_string(text)
    named = reader.get_bodies_by_name("barrel")
    assert len(named) == 2 and {tuple(b.position) for b in named} == {(0, 0), (1, 0)}
    assert reader.get_body_by_name("barrel") in named
    assert reader.get_body_name(named[0]) == "barrel"
    assert reader.get_fixture_by_name("water").shape.radius == 0.5
    assert isinstance(reader.get_joint_by_name("rope"), pivex.RopeJoint)
    assert reader.get_body_by_name("nothing") is None

    # A destroyed object loses its name, also implicitly.
    loaded.destroy_body(reader.get_fixture_by_name("water").body)
    assert reader.get_fixture_by_name("water") is None and reader.get_joint_by_name("rope") is None
    assert len(reader.get_bodies_by_name("barrel")) == 1
    # Names of other worlds do not leak into a document.
    assert '"name"' not in reader.write_to_string(pivex.World((0, 0)))


def test_reader_errors_raise_with_the_readers_message():
    with pytest.raises(pj.JsonError, match=r"Failed to parse string\n\* Line 1, Column 3"):
        pj.loads("{ nope")
    with pytest.raises(pj.JsonError, match="not an object"):
        pj.loads("[1, 2]")
    with pytest.raises(OSError, match="Could not open file /nonexistent/scene.json for reading"):
        pj.load("/nonexistent/scene.json")


def test_skipped_objects_warn_and_notes_are_kept():
    reader = pj.Serializer()
    document = ('{"gravity": 0, "body": [{"type": 2, "fixture": [{"density": 1}]}],'
                ' "joint": [{"type": "weld", "bodyA": 5, "bodyB": 0}]}')
    with pytest.warns(pj.JsonWarning) as caught:
        world = reader.read_from_string(document)
    assert [str(w.message) for w in caught] == [
        'Skipped fixture 0 of body 0: it has no "circle", "edge", "loop", "chain" or "polygon" shape',
        'Skipped joint 0: "bodyA" does not name a body of this document',
    ]
    assert reader.messages[:2] == ["Note: world is not set to auto clear forces.",
                                   "Recreated behaviour may differ from original."]
    assert (world.body_count, world.joint_count, world.bodies[0].fixtures) == (1, 0, [])
