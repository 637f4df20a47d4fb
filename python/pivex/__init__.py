"""Pivex, a two-dimensional rigid-body physics engine, for Python.

The names follow the C++ interface in snake_case (``pvWorld::CreateBody`` is
``World.create_body``), with properties for getters and setters
(``body.linear_velocity``). Vectors are :class:`Vec2` values of 32-bit floats;
any sequence of two numbers is accepted where one is expected.

Bodies, fixtures and joints are handles: once the world destroyed the object
(explicitly, or with its body, or a gear joint with a joint it couples), using
the handle raises :class:`DestroyedError`. While the world steps or a callback
runs, creating or destroying objects raises :class:`LockedError`.

>>> import pivex
>>> world = pivex.World((0, -10))
>>> ground = world.create_body(position=(0, -10))
>>> _ = ground.create_fixture(pivex.PolygonShape.box(50, 10))
>>> box = world.create_body(type=pivex.DYNAMIC, position=(0, 4))
>>> _ = box.create_fixture(pivex.PolygonShape.box(1, 1), density=1, friction=0.3)
>>> for _ in range(60):
...     world.step(1 / 60)
>>> round(box.position.y, 1)
1.0
"""

from ._pivex import *  # noqa: F401,F403
from ._pivex import DestroyedError, LockedError, RayHit, __version__, default_should_collide  # noqa: F401

DestroyedError.__module__ = __name__
LockedError.__module__ = __name__


class ContactListener:
    """Base class for contact listeners: override the events you need.

    ``World.set_contact_listener(listener)`` calls only the methods a subclass
    overrides, so unused events cost nothing. The world is locked during every
    call: create and destroy objects after ``step`` returns.
    """

    def begin_contact(self, contact):
        """Two fixtures began to touch (sensors: to overlap)."""

    def end_contact(self, contact):
        """Two fixtures stopped touching, or a touching contact is destroyed."""

    def pre_solve(self, contact, old_manifold):
        """A touching contact is about to be solved; ``contact.enabled = False`` skips it this step."""

    def post_solve(self, contact, impulse):
        """A contact was solved; ``impulse`` is a :class:`ContactImpulse`."""


class ContactFilter:
    """Base class for contact filters; the default ``should_collide`` is the engine's rule."""

    def should_collide(self, fixture_a, fixture_b):
        return default_should_collide(fixture_a, fixture_b)


class DestructionListener:
    """Base class for destruction listeners.

    ``say_goodbye`` receives each joint and fixture that the world destroys
    implicitly (with their body, or a gear joint with a joint it couples), just
    before it goes; the handle is still usable during the call.
    """

    def say_goodbye(self, joint_or_fixture):
        pass
