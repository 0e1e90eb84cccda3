"""How every benchmark prints its results (imported by them; running it does
nothing).

A result is a row comparing what we time with a peer: (ours, our time, peer,
the peer's time), optionally followed by a note. `table` prints a heading and
one aligned line per row, both times in one unit and the ratio ours / peer:
lower is faster for us. `note` prints a line of context under a table.

    import _report
    _report.table([("ObsKey()", 41.2, "plain Python key", 120.5)])

    ratio = ours / peer (lower is faster for us)
    ObsKey()    41.2 ns   plain Python key   120.5 ns   ratio  0.342
"""

HEADING = "ratio = ours / peer (lower is faster for us)"


def _digits(unit):
    return 3 if unit in ("ms", "s") else 1


def table(rows, unit="ns", heading=HEADING):
    """Print `heading`, then each row (ours, t_ours, peer, t_peer[, note])
    with its times in `unit` and the ratio t_ours / t_peer."""
    if heading:
        print(heading)
    if not rows:
        return
    width = max(len(r[0]) for r in rows)
    peer_width = max(len(r[2]) for r in rows)
    d = _digits(unit)
    for ours, t_ours, peer, t_peer, *rest in rows:
        line = (f"{ours:{width}s} {t_ours:9.{d}f} {unit}   {peer:{peer_width}s} "
                f"{t_peer:9.{d}f} {unit}   ratio {t_ours / t_peer:6.3f}")
        if rest and rest[0]:
            line += f"   ({rest[0]})"
        print(line)


def note(text):
    """A line of context under a table."""
    print(text)
