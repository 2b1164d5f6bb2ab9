"""The expert's identity."""

import collections

ExpertInfo = collections.namedtuple("ExpertInfo", "id name short_name version")
ExpertInfo.__doc__ = """The expert's identity: id (uuid.UUID), name, short name and version text."""
