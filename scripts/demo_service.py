"""A local demonstration of the web service for scripts/run.sh: the main page's links
download two sample files and play one, all served from 127.0.0.1, and the download
page is there. Prints the base address on its first line and serves until stopped."""
import html
import os
import signal
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "system"))
import fake_service  # noqa: E402

# (address path, the file name the page offers, the bytes)
SAMPLES = [
    ("/files/sample.bin", "sample.bin", bytes(range(256)) * 8192),  # 2 MiB
    ("/files/readme.txt", "示例说明.txt", "Velmora下载器 示例文件\r\n".encode("gbk") * 2000),
]


# The title of the video the page's play link plays (the first sample's bytes).
PLAY_TITLE = "sample.bin"


def size_text(size):
    """A byte count as the program writes sizes: bytes, or KB, MB, GB with one decimal."""
    if size < 1024:
        return f"{size} B"
    for unit in ("KB", "MB", "GB"):
        size /= 1024
        if size < 1024 or unit == "GB":
            return f"{size:.1f} {unit}"


def download_caption(name, size):
    return f"下载 {name} ({size_text(size)})"


def play_caption(title):
    return f"播放 {title}"


def main_page(service):
    """The main page: a link to download each sample, one to play the first; each link reads
    what it does."""
    anchors = []
    for path, name, body in SAMPLES:
        service.pages[path] = body
        link = fake_service.query_link("download", name, str(len(body)), service.url(path), "demo=1")
        anchors.append((link, html.escape(download_caption(name, len(body)))))
    link = fake_service.query_link("play", PLAY_TITLE, "0", service.url(SAMPLES[0][0]), "demo=1")
    anchors.append((link, html.escape(play_caption(PLAY_TITLE))))
    return fake_service.page_with_anchors(*anchors, title="Velmora demo")


def main():
    service = fake_service.FakeWebService()
    service.pages["/"] = main_page(service)
    print(service.base_url, flush=True)
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    stop.wait()
    service.stop()


if __name__ == "__main__":
    main()
