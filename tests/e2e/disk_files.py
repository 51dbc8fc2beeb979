"""Files for the nothing-lost cases: written and read whole, the temporary files a writer
left behind, and a full disk (a small tmpfs, where this machine lets the test mount one)."""
import contextlib
import os
import subprocess


def write(folder, name, data):
    path = os.path.join(folder, name)
    with open(path, "wb" if isinstance(data, bytes) else "w") as f:
        f.write(data)
    return path


def read(folder, name):
    with open(os.path.join(folder, name), "rb") as f:
        return f.read()


def leftovers(folder):
    """Temporary files a writer left behind."""
    return [n for n in os.listdir(folder) if n.endswith(".tmp")]


@contextlib.contextmanager
def full_disk(disk, files, kib):
    """A tmpfs of kib KB mounted at the new folder disk, holding files (name -> bytes), the
    rest of it taken by a filler, so that a new file can be created there but not written.
    Yields None (and says so) where no tmpfs can be mounted."""
    os.mkdir(disk)
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%dk" % kib, "tmpfs", disk],
                      capture_output=True).returncode:
        print("skip: no tmpfs can be mounted here (needs root); the full-disk checks are left out")
        yield None
        return
    try:
        for name, data in files.items():
            write(disk, name, data)
        with contextlib.suppress(OSError), open(os.path.join(disk, "filler"), "wb", buffering=0) as f:
            for _ in range(kib // 4):
                f.write(b"f" * 4096)
        yield disk
    finally:
        subprocess.run(["umount", disk], check=True)
