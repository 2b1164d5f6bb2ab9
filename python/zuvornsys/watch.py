"""An iterator over device changes, fed by a sink advised on the expert."""

import queue
import threading

from . import _interfaces as I
from ._closing import Closing
from ._hostobject import in_module_call
from ._sink import PlugPlaySink
from .errors import ZuvornsysError, check

_END = object()


class Watch(Closing):
    """Arrival and Removal events as they happen, from the moment watch() returned.

    Iteration ends when `timeout` seconds pass without an event (None: never), or when the watch
    or its expert is closed; ending, closing, leaving a `with` block or dropping the iterator (a
    `break` out of a `for` loop) withdraws the sink.
    """

    def __init__(self, plug_play, timeout):
        if timeout is not None and timeout < 0:
            raise ValueError("timeout must not be negative")
        self._timeout = timeout
        self._events = queue.Queue()
        self._lock = threading.Lock()
        self._plug_play = plug_play  # an IkxSysExpertPlugPlay reference, released at close
        self._sink = PlugPlaySink(self._events)
        try:
            check(plug_play.call("Advise", self._sink.pointer), "Advise")
        except BaseException:
            self._sink.release_own()
            self._sink = None
            self._plug_play.release()
            raise
        self._ended = False

    @property
    def closed(self):
        return self._sink is None

    def __iter__(self):
        return self

    def __next__(self):
        if self._ended:
            raise StopIteration
        try:
            event = self._events.get(timeout=self._timeout)
        except queue.Empty:
            event = _END
        if event is _END:
            self._ended = True
            self.close()
            raise StopIteration
        return event

    def close(self):
        """Withdraws the sink; the worker has delivered its last call when this returns."""
        if in_module_call():
            threading.Thread(target=self.close, name="zuvornsys watch close").start()
            return
        with self._lock:
            sink, self._sink = self._sink, None
            if sink is None:
                return
            try:
                self._plug_play.call("Advise", None)
            finally:
                self._plug_play.release()
                sink.release_own()
                self._events.put(_END)
