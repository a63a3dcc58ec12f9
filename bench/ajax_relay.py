"""The ajax relay under load: 50 "ajax" queries injected at once into the main program
under Wine, relayed to the fake web service on 127.0.0.1, which echoes each one. Prints
how long each query held the browser's callback thread (the hand-off to its worker; the
target is under 5 ms) and the time from the first injection to the last correct callback."""
import statistics
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "system"))
import automation  # noqa: E402
import fake_service  # noqa: E402
import main_program  # noqa: E402
import wine  # noqa: E402

QUERIES = 50


def main():
    service = fake_service.FakeWebService()
    service.relay("/api/bench", fake_service.RelayReply(echo=True))
    channel = automation.AutomationServer()
    programs = []

    def started(exe, *args, **kwargs):
        programs.append(wine.Program(exe, args, **kwargs))
        return programs[-1]

    try:
        with tempfile.TemporaryDirectory() as work:
            folder = wine.make_run_folder(Path(work) / "run")
            env = {"VELMORA_BASE_URL": service.base_url, automation.VARIABLE: channel.address}
            program = main_program.start_ready(started, folder, env, channel, service)
            channel.wait_for_component("aquarius2.dll")
            expected = {f"ajax.pc_callback('b{i}','data {i}')" for i in range(QUERIES)}

            sent = {}
            for i in range(QUERIES):
                sent[i + 1] = time.monotonic()
                channel.send({"type": "query", "id": i + 1,
                              "request": f"velmora://ajax/b{i}||api/bench||data {i}||user_id={i}"})
            first = min(sent.values())
            done = {i + 1: channel.wait("done", timeout=120, id=i + 1)["_at"] for i in range(QUERIES)}

            seen, last = set(), None
            while seen != expected:
                script = channel.wait("script", timeout=120)
                code = bytes.fromhex(script["code_hex"]).decode("utf-8")
                if code in expected and code not in seen:
                    seen.add(code)
                    last = script["_at"]
            assert main_program.end_session(program) == 0

        # The callback thread takes one injection after the other: each one holds it from
        # when it was sent or the previous one was done, whichever is later.
        holds, previous = [], first
        for query_id in sorted(done):
            holds.append((done[query_id] - max(sent[query_id], previous)) * 1000)
            previous = done[query_id]
        print(f"ajax relay, {QUERIES} queries injected at once")
        print(f"  callback thread held per query: median {statistics.median(holds):.2f} ms, "
              f"max {max(holds):.2f} ms (target under 5 ms)")
        print(f"  first injection to last correct callback: {(last - first) * 1000:.0f} ms")
        print(f"  relayed requests seen by the service: {len(service.relay_calls)}")
    finally:
        for program in programs:
            program.kill()
        channel.stop()
        service.stop()


if __name__ == "__main__":
    main()
