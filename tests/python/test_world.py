"""The world through the bindings: bodies at rest, queries, ray casts, listeners and filters,
sleeping, bullets, the profile and the dump."""

import pytest

import pivex

DT = 1.0 / 60.0


def ground_world(gravity=(0, -10)):
    world = pivex.World(gravity)
    ground = world.create_body(position=(0, -10))
    ground.create_fixture(pivex.PolygonShape.box(50, 10))
    return world, ground


def test_a_box_comes_to_rest_on_the_ground_and_sleeps():
    world, ground = ground_world()
    box = world.create_body(pivex.BodyDef(type=pivex.DYNAMIC, position=(0, 4)))
    box.create_fixture(pivex.FixtureDef(shape=pivex.PolygonShape.box(1, 1), density=1, friction=0.3))
    assert box.mass == pytest.approx(4.0)
    for _ in range(240):
        world.step(DT)
    # Resting on the ground's top (y = 0) with the polygons' skins between them.
    assert box.position.y == pytest.approx(1.0, abs=0.03)
    assert abs(box.position.x) < 1e-3 and abs(box.angle) < 1e-3
    assert not box.awake
    box.apply_linear_impulse((0, 10), box.world_center)
    assert box.awake and box.linear_velocity.y == pytest.approx(2.5)


def test_ray_cast_hits_and_queries():
    world, ground = ground_world()
    box = world.create_body(type="dynamic", position=(5, 3))
    box_fixture = box.create_fixture(pivex.PolygonShape.box(1, 1), 1.0)
    ball = world.create_body(type="dynamic", position=(-5, 3))
    ball_fixture = ball.create_fixture(pivex.CircleShape(1.0), 1.0)

    hit = world.ray_cast_closest((5, 10), (5, -5))
    assert isinstance(hit, pivex.RayHit)
    assert hit.fixture is box_fixture
    assert tuple(hit.point) == pytest.approx((5, 4))  # rays meet the polygon's core, not its skin
    assert hit.normal == (0, 1)
    assert hit.fraction == pytest.approx(6 / 15)

    hits = world.ray_cast_all((5, 10), (5, -5))
    assert [h.fixture for h in hits] == [box_fixture, ground.fixtures[0]]
    assert hits[1].point[1] == pytest.approx(0, abs=1e-6)
    assert world.ray_cast_closest((20, 10), (20, 5)) is None

    reported = []
    world.ray_cast(lambda f, p, n, fraction: reported.append(f) or 0.0, (5, 10), (5, -5))
    assert len(reported) == 1  # 0 stops after the first report

    assert world.query_aabb(((-6, 2), (-4, 4))) == [ball_fixture]
    found = []
    world.query_aabb(lambda f: found.append(f), ((-10, -1), (10, 5)))  # None goes on
    assert set(found) == {ball_fixture, box_fixture, ground.fixtures[0]}
    first = []
    world.query_aabb(lambda f: first.append(f) or False, ((-10, -1), (10, 5)))
    assert len(first) == 1
    assert box_fixture.test_point((5.5, 3.5)) and not box_fixture.test_point((7, 3))
    assert box_fixture.ray_cast(pivex.RayCastInput((5, 10), (5, 0))).fraction == pytest.approx(0.6)
    assert box_fixture.get_aabb().contains(((4.1, 2.1), (5.9, 3.9)))


def test_contact_filter_and_pre_solve():
    world, ground = ground_world()
    high = world.create_body(type="dynamic", position=(0, 3))
    high.create_fixture(pivex.CircleShape(0.5), 1.0, filter=pivex.Filter(group_index=-1))
    low = world.create_body(type="dynamic", position=(0, 1.5))
    low.create_fixture(pivex.CircleShape(0.5), 1.0, filter=pivex.Filter(group_index=-1))
    for _ in range(90):
        world.step(DT)
    # A shared negative group never collides: the two balls overlap on the ground.
    assert high.position.y == pytest.approx(low.position.y, abs=0.02)

    asked = []

    def only_with_ground(a, b):
        asked.append((a, b))
        return ground in (a.body, b.body)

    world.set_contact_filter(only_with_ground)
    high.set_transform((0, 3), 0)
    high.awake = True  # moving a body does not wake it
    for _ in range(90):
        world.step(DT)
    assert asked and high.position.y == pytest.approx(low.position.y, abs=0.02)

    class Ghost(pivex.ContactFilter, pivex.ContactListener):
        def pre_solve(self, contact, old_manifold):
            contact.enabled = False  # nothing stops the balls now

    ghost = Ghost()
    world.set_contact_filter(ghost)  # the default rule, inherited
    world.set_contact_listener(ghost)
    high.awake = low.awake = True
    for _ in range(30):
        world.step(DT)
    assert high.position.y < -0.5
    world.set_contact_filter(None)
    assert world.contact_filter is None and world.contact_listener is ghost


def test_listener_base_methods_are_not_called_and_sensors_report():
    world, ground = ground_world()
    sensor = world.create_body(position=(0, 2))
    sensor.create_fixture(pivex.CircleShape(1.0), is_sensor=True)
    ball = world.create_body(type="dynamic", position=(0, 5), bullet=True)
    ball.create_fixture(pivex.CircleShape(0.25), 1.0)
    assert ball.bullet
    events = []

    class Listener(pivex.ContactListener):
        def begin_contact(self, contact):
            events.append(("begin", contact.fixture_a.sensor or contact.fixture_b.sensor))

        def end_contact(self, contact):
            events.append(("end", contact.fixture_a.sensor or contact.fixture_b.sensor))

    world.set_contact_listener(Listener())
    for _ in range(120):
        world.step(DT)
    assert events[:3] == [("begin", True), ("end", True), ("begin", False)]


def test_settings_profile_sleeping_and_dump():
    world, ground = ground_world()
    body = world.create_body(type="dynamic", position=(0, 1), allow_sleep=False)
    body.create_fixture(pivex.CircleShape(1.0), 1.0)
    assert not body.sleeping_allowed
    world.gravity = (0, -20)
    assert world.gravity == (0, -20)
    assert not world.colored_solver
    for flag in ("warm_starting", "continuous_physics", "sub_stepping", "auto_clear_forces", "allow_sleeping",
                 "colored_solver"):
        value = getattr(world, flag)
        setattr(world, flag, not value)
        assert getattr(world, flag) == (not value)
        setattr(world, flag, value)
    world.step(DT)
    assert world.profile.step >= world.profile.collide >= 0
    assert (world.body_count, world.proxy_count, world.contact_count) == (2, 2, 1)
    body.awake = False
    assert not body.awake and body.linear_velocity == (0, 0)
    text = world.dump()
    assert "m_world->CreateBody" in text or "CreateBody" in text
    assert text.count("pvBodyDef bd;") == 2


def test_worker_threads_give_the_same_state():
    def pile(threads, colored):
        world, ground = ground_world()
        world.thread_count = threads
        world.colored_solver = colored
        boxes = []
        for i in range(60):
            box = world.create_body(type="dynamic", position=((i % 6) * 1.1 - 3, 1 + (i // 6) * 1.05))
            box.create_fixture(pivex.PolygonShape.box(0.5, 0.5), 1.0)
            boxes.append(box)
        for _ in range(90):
            world.step(DT)
        return world.thread_count, [(b.position.x, b.position.y, b.angle) for b in boxes]

    for colored in (False, True):
        count, one = pile(1, colored)
        assert count == 1
        count, four = pile(4, colored)
        assert count == 4
        assert four == one
    world, _ = ground_world()
    world.thread_count = 0
    assert world.thread_count == 1


@pytest.mark.parametrize(
    "call",
    [
        lambda w, b: w.step(float("nan")),
        lambda w, b: b.set_transform((float("inf"), 0), 0),
        lambda w, b: setattr(b, "linear_velocity", (0, float("nan"))),
        lambda w, b: b.apply_force((float("nan"), 0), (0, 0)),
        lambda w, b: w.create_body(position=(float("nan"), 0)),
        lambda w, b: pivex.World((float("nan"), 0)),
        lambda w, b: w.create_body(type="floating"),
        lambda w, b: pivex.RevoluteJointDef(motor_speed=float("inf")),
    ],
)
def test_bad_numbers_are_refused(call):
    world, ground = ground_world()
    body = world.create_body(type="dynamic")
    with pytest.raises(ValueError):
        call(world, body)
    assert body.position == (0, 0) and world.body_count == 2


def test_definitions_take_keyword_fields_only():
    with pytest.raises(TypeError, match="no field 'colour'"):
        pivex.BodyDef(colour="red")
    with pytest.raises(TypeError, match="no field"):
        pivex.FixtureDef(shape=pivex.CircleShape(1), mass=3)
    d = pivex.BodyDef(type="kinematic", angular_velocity=2, gravity_scale=0.5)
    assert (d.type, d.angular_velocity, d.gravity_scale, d.awake) == (pivex.KINEMATIC, 2, 0.5, True)
