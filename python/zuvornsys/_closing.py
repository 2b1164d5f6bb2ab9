"""Objects that hold the module's resources until close(): a with block, or the collector, closes them."""


class Closing:
    """Base of an object whose close() is idempotent and lets go of everything it holds."""

    def close(self):
        raise NotImplementedError

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        try:
            self.close()
        except BaseException:
            pass
