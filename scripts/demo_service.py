"""A local demonstration of the web service for scripts/run.sh: the main page's links
download two sample files and play one, all served from 127.0.0.1, and the download
page is there. Prints the base address on its first line and serves until stopped."""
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


def main():
    service = fake_service.FakeWebService()
    links = []
    for path, name, body in SAMPLES:
        service.pages[path] = body
        links.append(fake_service.query_link("download", name, str(len(body)), service.url(path), "demo=1"))
    links.append(fake_service.query_link("play", "sample.bin", "0", service.url("/files/sample.bin"), "demo=1"))
    service.pages["/"] = fake_service.page_with_links(*links, title="Velmora demo")
    print(service.base_url, flush=True)
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    stop.wait()
    service.stop()


if __name__ == "__main__":
    main()
