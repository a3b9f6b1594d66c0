"""How long the tests wait for what they expect to come.

A wait returns as soon as what it waits for holds, so its bound matters only
when that never comes. A bound of ten seconds or more means "it will come":
it becomes at least LEAST_SECONDS, so that a machine loaded several times
over its cores, where a frame or a process start can take many seconds, fails
no test that would pass on a quiet one. Shorter bounds are the polls of a
retry (click, look for three seconds, click elsewhere) and stay as they are.
"""

LEAST_SECONDS = 300.0


def generous(seconds):
    return max(float(seconds), LEAST_SECONDS) if seconds >= 10 else float(seconds)
