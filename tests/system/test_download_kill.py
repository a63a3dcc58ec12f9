"""Kills of the download host at seeded random moments, with downloads running and task
commands going on, some with the list file's writes slowed so that kills land inside
them. After every restart the task list file holds what it must; at the end every
download is whole and each later request of a file carried on from what was on disk."""
import hashlib
import os
import random
import re
import threading
import time
from pathlib import Path

import pytest

import download_host
import servers

MIB = 1 << 20
TASKS = 20
ROUNDS = 5


@pytest.fixture(scope="module")
def nginx(tmp_path_factory):
    root = tmp_path_factory.mktemp("killfiles")
    for i in range(TASKS):
        (root / f"k{i}.bin").write_bytes(os.urandom(MIB + i * 4099))
    server = servers.Nginx(tmp_path_factory.mktemp("killnginx"), root, rate="300k")
    yield server
    server.stop()


def digest(path) -> str:
    return hashlib.sha256(Path(path).read_bytes()).hexdigest()


class Commands(threading.Thread):
    """Task commands at random moments until the host dies; what returned is kept."""

    def __init__(self, host, rng, ids, state):
        super().__init__(daemon=True)
        self.host, self.rng, self.ids, self.state = host, rng, ids, state

    def run(self):
        try:
            while True:
                time.sleep(self.rng.uniform(0.05, 0.4))  # the moments are the test's stimulus
                live = [t for t in self.ids if t not in self.state["removed"]]
                task = self.rng.choice(live)
                roll = self.rng.random()
                if roll < 0.03 and self.state["deletions"] < 3:
                    self.state["deletions"] += 1
                    self.state["deleting"].add(task)
                    self.host.menu("delete", task)
                elif roll < 0.05 and self.state["deletions"] < 3:
                    self.state["deletions"] += 1
                    self.state["deleting"].add(task)  # gone or not, should the kill land inside
                    self.host.menu("del_list", task)
                    self.state["removed"].add(task)  # its removal returned
                elif roll < 0.4:
                    self.host.menu("pause", task)
                else:
                    self.host.menu("start", task)
        except Exception:  # the host was killed under it
            return


def check_restored(host, state, added):
    """The invariants of the list after a restart; returns the restored tasks."""
    tasks, _ = host.tasks()
    removed_seen = {c[2][0] for c in state["rows_removed"]}
    expected = [t for t in added if t not in state["removed"] and t not in removed_seen]
    optional = state["deleting"]
    present = list(tasks)
    assert len(present) == len(set(present)), present
    assert [t for t in present if t not in optional] == [t for t in expected if t not in optional], \
        (present, expected)
    for task_id, task in tasks.items():
        name, url = added[task_id]
        # A kill between the engine's finish and the poll that sees it leaves a finished
        # file that the next start finds: never a second copy under another name.
        assert task["file_name"] == name, task
        assert task["url"] == url and task["size"] > 0, task
        if task_id in state["completed"]:
            assert task["status"] == 3, task
        assert task["status"] in (-1, 2, 3), task
        assert task["progress"] >= state["progress"].get(task_id, 0), (task, state["progress"].get(task_id))
    return tasks


def remember(host, state):
    """What the page was told before the kill."""
    for _, name, args in host.calls():
        if name == "set_status" and args[1] == "3":
            state["completed"].add(args[0])
        elif name == "set_progress":
            state["progress"][args[0]] = int(args[1])
        elif name == "remove_item":
            state["rows_removed"].append((None, name, args))


def on_disk(host, added):
    """Each file's bytes in its ".td" file, by the address nginx sees: after a kill, what a
    resume must start from at the least."""
    sizes = {}
    for name, url in added.values():
        part = host.save / f"{name}.td"
        sizes["/" + url.split("/", 3)[3]] = part.stat().st_size if part.exists() else 0
    return sizes


def check_resumes(requests, kills, deleted):
    """Each request of a file starts no earlier than the one before it (the partial file
    only grows) nor than what its file held at the last kill before it: no resume before
    what had reached the disk, no whole refetch of a file with bytes on disk. `kills` holds
    (moment the next host was up, `on_disk` at the kill); nginx's request start times tell
    which host asked. Returns how many requests carried on from bytes left by a kill."""
    resumed = 0
    last = {}
    for start, uri, _, ranged in sorted(requests, key=lambda r: r[0]):
        if uri in deleted:  # a delete takes the file with it
            continue
        offset = int(re.fullmatch(r"bytes=(\d+)-", ranged).group(1)) if ranged != "-" else 0
        kept = max([at_kill[uri] for up, at_kill in kills if up <= start], default=0)
        assert offset >= max(kept, last.get(uri, 0)), (uri, offset, kept, [r for r in requests if r[1] == uri])
        resumed += kept > 0
        last[uri] = offset
    return resumed


def test_kills_at_random_moments_lose_nothing(tmp_path, nginx):
    seed = int(os.environ.get("VELMORA_KILL_SEED", random.randrange(1 << 30)))
    print(f"kill test seed {seed}")
    rng = random.Random(seed)
    folder = tmp_path / "run"
    state = {"removed": set(), "deleting": set(), "deletions": 0, "completed": set(), "progress": {},
             "rows_removed": []}
    added = {}
    kills = []
    host = download_host.DownloadHost(folder)
    try:
        host.command("limit", value=6)
        for i in range(TASKS):
            name = f"k{i}.bin"
            task = host.add(name, nginx.url(f"slow/{name}"), size=MIB + i * 4099)
            added[task] = (name, nginx.url(f"slow/{name}"))
        ids = list(added)
        for round_ in range(ROUNDS):
            commands = Commands(host, rng, ids, state)
            commands.start()
            time.sleep(rng.uniform(0.5, 3.0))  # the kill's moment, drawn from the seed
            host.kill()
            commands.join(timeout=30)
            remember(host, state)
            at_kill = on_disk(host, added)
            host = download_host.DownloadHost(folder, slow_writes=round_ % 2 == 0)
            kills.append((time.time(), at_kill))
            host.command("limit", value=6)
            host.command("restore")
            tasks = check_restored(host, state, added)
            print(f"round {round_}: {len(tasks)} tasks, {len(state['completed'])} seen completed, "
                  f"{len(state['removed']) + len(state['rows_removed'])} removed, "
                  f"statuses {sorted(t['status'] for t in tasks.values())}")
            for task_id, task in tasks.items():
                if task["status"] == 2 and rng.random() < 0.8:
                    host.menu("start", task_id)
        # The last run: everything left finishes.
        host.kill()
        at_kill = on_disk(host, added)
        host = download_host.DownloadHost(folder)
        kills.append((time.time(), at_kill))
        host.command("limit", value=TASKS)
        host.command("restore")
        tasks = check_restored(host, state, added)
        for task_id, task in tasks.items():
            if task["status"] == 2:
                host.menu("start", task_id)
        for task_id, task in tasks.items():
            if task["status"] != 3:
                host.wait_call("set_status", task_id, "3", "已完成", timeout=120)
        tasks, _ = host.tasks()
        for task_id, task in tasks.items():
            name = added[task_id][0]
            assert task["status"] == 3
            assert digest(host.save / task["file_name"]) == digest(nginx.root / name), task
        assert not [p.name for p in host.save.iterdir() if re.search(r"\(\d+\)", p.name)]
    finally:
        host.kill()
    deleted = {f"/slow/{added[t][0]}" for t in state["deleting"]}
    assert check_resumes(nginx.timed_requests(), kills, deleted) > 0
