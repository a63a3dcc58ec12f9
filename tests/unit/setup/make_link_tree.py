#!/usr/bin/env python3
"""Makes the tree of the link-free removal test, then runs the test program.

  make_link_tree.py run -- COMMAND...

In the working folder: tree/outside (what links point at) and tree/inst (a folder with
plain files, a read-only file, and links to a file and to a folder, also inside a data
folder). The links are made here: a link made from inside Wine is no link on this side.
COMMAND's exit code is this script's.
"""
import os
import shutil
import stat
import subprocess
import sys
from pathlib import Path


def make_tree(tree: Path):
    outside, inst = tree / "outside", tree / "inst"
    (outside / "folder").mkdir(parents=True)
    (outside / "victim.txt").write_bytes(b"keep")
    (outside / "folder" / "inner.txt").write_bytes(b"keep too")
    (inst / "data" / "sub").mkdir(parents=True)
    (inst / "data" / "a.txt").write_bytes(b"a")
    (inst / "data" / "sub" / "b.txt").write_bytes(b"b")
    (inst / "data" / "linked_file").symlink_to("../../outside/victim.txt")
    (inst / "data" / "sub" / "linked_folder").symlink_to("../../../outside/folder", target_is_directory=True)
    (inst / "through").symlink_to("../outside/folder", target_is_directory=True)
    (inst / "alias.txt").symlink_to("../outside/victim.txt")
    (inst / "plain.txt").write_bytes(b"plain")
    (inst / "readonly.txt").write_bytes(b"read only")
    os.chmod(inst / "readonly.txt", stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
    (inst / "empty").mkdir()


def main():
    if len(sys.argv) < 3 or sys.argv[1] != "run" or sys.argv[2] != "--":
        print(__doc__)
        return 2
    tree = Path.cwd() / "tree"
    shutil.rmtree(tree, ignore_errors=True)
    make_tree(tree)
    return subprocess.run(sys.argv[3:]).returncode


if __name__ == "__main__":
    sys.exit(main())
