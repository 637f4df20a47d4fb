"""Every shape kind through the bindings against known results, and the refusals of bad
shapes."""

import math

import pytest

import pivex

IDENTITY = pivex.Transform()


def test_circle_point_ray_and_mass():
    circle = pivex.CircleShape(1.0)
    assert circle.type == pivex.ShapeType.CIRCLE
    assert circle.test_point(IDENTITY, (1, 0))  # the boundary is inside
    hit = circle.ray_cast(pivex.RayCastInput((-2, 0), (2, 0)), IDENTITY)
    assert hit.fraction == pytest.approx(0.25)
    assert hit.normal == (-1, 0)
    assert circle.ray_cast(pivex.RayCastInput((0, 0), (2, 0)), IDENTITY) is None  # starts inside
    mass = pivex.CircleShape(0.5, position=(1, 0)).compute_mass(2.0)
    assert mass.mass == pytest.approx(2.0 * math.pi * 0.25)
    assert mass.center == (1, 0)
    assert mass.I == pytest.approx(mass.mass * (0.5 * 0.25 + 1.0))


def test_polygon_hull_box_and_mass():
    square = pivex.PolygonShape([(0, 0), (1, 0), (1, 1), (0, 1), (0.5, 0.5)])
    assert square.count == 4
    assert square.vertices == [(1, 0), (1, 1), (0, 1), (0, 0)]
    assert square.normals == [(1, 0), (0, 1), (-1, 0), (0, -1)]
    assert square.centroid == (0.5, 0.5)
    assert square.validate()

    box = pivex.PolygonShape.box(1, 1)
    data = box.compute_mass(1.0)
    assert (data.mass, data.center) == (4.0, (0, 0))
    assert data.I == pytest.approx(8.0 / 3.0)
    moved = pivex.PolygonShape.box(1, 1, center=(2, 0), angle=0)
    assert moved.compute_mass(1.0).I == pytest.approx(8.0 / 3.0 + 16.0)

    # Collinear middle points are dropped from the hull.
    triangle = pivex.PolygonShape([(0, 0), (1, 0), (2, 0), (1, 1)])
    assert triangle.count == 3


def test_edge_and_chain_children():
    edge = pivex.EdgeShape((0, 0), (2, 0))
    assert edge.child_count == 1
    assert not edge.test_point(IDENTITY, (1, 0))
    box = edge.compute_aabb(IDENTITY)
    assert tuple(box.lower_bound) == pytest.approx((-0.01, -0.01))
    assert tuple(box.upper_bound) == pytest.approx((2.01, 0.01))
    turned = edge.ray_cast(pivex.RayCastInput((1, 1), (1, -1)), pivex.Transform((0, 0), math.pi / 2))
    assert turned is None  # the turned edge lies along the y axis
    hit = edge.ray_cast(pivex.RayCastInput((1, 1), (1, -1)), IDENTITY)
    assert hit.fraction == pytest.approx(0.5) and hit.normal == (0, 1)

    loop = pivex.ChainShape.loop([(0, 0), (1, 0), (1, 1), (0, 1)])
    assert (loop.count, loop.child_count) == (5, 4)
    last = loop.get_child_edge(3)
    assert last.vertex3 == (1, 0) and last.has_vertex0 and last.has_vertex3
    # A chain child's box has no skin margin.
    assert loop.compute_aabb(IDENTITY, 0).lower_bound == (0, 0)

    chain = pivex.ChainShape.chain([(0, 0), (1, 0), (2, 1)])
    assert chain.child_count == 2
    assert not chain.get_child_edge(0).has_vertex0
    assert not chain.get_child_edge(1).has_vertex3
    ghosted = pivex.ChainShape.chain([(0, 0), (1, 0)], prev_vertex=(-1, 1), next_vertex=(2, 1))
    assert ghosted.has_prev_vertex and ghosted.has_next_vertex and ghosted.prev_vertex == (-1, 1)


@pytest.mark.parametrize(
    "make, message",
    [
        (lambda: pivex.PolygonShape([(0, 0), (1, 0)]), "3 to 8"),
        (lambda: pivex.PolygonShape([(math.cos(i), math.sin(i)) for i in range(9)]), "3 to 8"),
        (lambda: pivex.PolygonShape([(0, 0), (1, 1), (2, 2)]), "no area"),
        (lambda: pivex.PolygonShape([(0, 0), (1, 0), (float("nan"), 1)]), "finite"),
        (lambda: pivex.PolygonShape.box(0, 1), "positive"),
        (lambda: pivex.ChainShape.loop([(0, 0), (1, 0)]), "at least 3"),
        (lambda: pivex.ChainShape.chain([(0, 0)]), "at least 2"),
        (lambda: pivex.ChainShape.chain([(0, 0), (0, 0), (1, 0)]), "coincide"),
        (lambda: pivex.CircleShape(-1), "negative"),
        (lambda: pivex.CircleShape(float("inf")), "finite"),
    ],
)
def test_bad_shapes_are_refused(make, message):
    with pytest.raises(ValueError, match=message):
        make()


def test_empty_shapes_make_no_fixture_and_children_are_checked():
    world = pivex.World((0, -10))
    body = world.create_body()
    with pytest.raises(ValueError, match="no vertices"):
        body.create_fixture(pivex.PolygonShape(), 1.0)
    with pytest.raises(ValueError, match="no vertices"):
        body.create_fixture(pivex.ChainShape(), 0.0)
    with pytest.raises(ValueError, match="needs a shape"):
        body.create_fixture(density=1.0)
    with pytest.raises(IndexError):
        pivex.ChainShape.chain([(0, 0), (1, 0)]).get_child_edge(1)
    assert body.fixtures == []


def test_fixture_keeps_its_own_copy_of_the_shape():
    world = pivex.World((0, 0))
    shape = pivex.CircleShape(1.0)
    fixture = world.create_body().create_fixture(shape, 1.0)
    shape.radius = 5.0
    copy = fixture.shape
    assert isinstance(copy, pivex.CircleShape) and copy.radius == 1.0
    copy.radius = 3.0
    assert fixture.shape.radius == 1.0


def test_vectors_and_boxes():
    v = pivex.Vec2(3, 4)
    assert v.length() == 5 and list(v) == [3, 4] and v[1] == 4 and v == (3, 4)
    assert v + (1, 1) == (4, 5) and 2 * v == (6, 8) and -v == (-3, -4)
    assert v.normalize() == 5 and tuple(v) == pytest.approx((0.6, 0.8))
    assert pivex.Vec2(0.1).x == pytest.approx(0.1) and pivex.Vec2(0.1).x != 0.1  # 32-bit floats
    a = pivex.AABB((0, 0), (1, 1))
    hit = a.ray_cast(pivex.RayCastInput((0.5, -1), (0.5, 1)))
    assert hit.fraction == pytest.approx(0.5) and hit.normal == (0, -1)
    assert a.ray_cast(pivex.RayCastInput((0.5, 0.5), (0.5, 2))) is None
    assert pivex.test_overlap(a, ((1, 1), (2, 2)))  # touching boxes overlap
    assert not pivex.test_overlap(a, ((1.5, 0), (2, 1)))
    with pytest.raises(ValueError):
        pivex.Filter(category_bits=0x10000)
