"""The user the window benchmarks start the programs as (bench/window_bench.sh): a player's own
account, never root. Where the bench runs as root, DORVALEN_BENCH_PLAYER_IDS names the user and
group ("UID:GID") that each program is started as, before its exec."""
import os


def player():
    """Popen's arguments that start a program as the player; none where no player is named."""
    ids = os.environ.get("DORVALEN_BENCH_PLAYER_IDS")
    if not ids:
        return {}
    uid, gid = (int(part) for part in ids.split(":"))
    return {"user": uid, "group": gid, "extra_groups": []}
