"""The JSON scene serializer.

:class:`Serializer` is the C++ ``pvJson``: ``write_to_string``/``write_to_file``
write a world's scene document, ``read_from_string``/``read_from_file`` build a
new :class:`pivex.World` from one, and the name tables give names to bodies,
fixtures and joints (``set_body_name``, ``get_body_by_name``, ...). Names read
from a document are kept in the serializer that read it; a destroyed object
loses its name.

A document that cannot be read raises :class:`JsonError` with the reader's
message (:class:`OSError` for a file that cannot be opened). Objects the reader
skipped are reported as :class:`JsonWarning` warnings; every line the reader
printed, notes included, is in ``Serializer.messages``.

The functions :func:`load`, :func:`loads`, :func:`dump` and :func:`dumps` do
the same in one call, without names.
"""

from ._pivex import JsonError, JsonWarning, Serializer

__all__ = ["Serializer", "JsonError", "JsonWarning", "load", "loads", "dump", "dumps"]


def loads(text):
    """A new World built from a scene document's text."""
    return Serializer().read_from_string(text)


def load(filename):
    """A new World built from a scene document file."""
    return Serializer().read_from_file(filename)


def dumps(world, readable_floats=False):
    """The scene document of a world, as text."""
    return Serializer(readable_floats).write_to_string(world)


def dump(world, filename, readable_floats=False):
    """Writes the scene document of a world to a file."""
    Serializer(readable_floats).write_to_file(world, filename)
