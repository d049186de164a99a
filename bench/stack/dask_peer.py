"""The peer of bench_endtoend: the same no-op task on a local Dask cluster of
worker processes (one per slot of the stack) with one thread each, on
loopback, without a dashboard.
Usage: python3 dask_peer.py <tasks> <round trips> [<workers>, default 4]
Prints "throughput <tasks/s>", "p50 <us>", "p99 <us>" and "all-once yes|no".
"""
import sys
import tempfile
import time

from distributed import Client, LocalCluster


def noop(number, payload):
    return number, payload


def main():
    tasks = int(sys.argv[1])
    round_trips = int(sys.argv[2])
    workers = int(sys.argv[3]) if len(sys.argv) > 3 else 4
    payload = bytes(1024)
    # The workers' scratch space goes in a folder of the peer's own, removed
    # when the cluster has stopped.
    with tempfile.TemporaryDirectory(prefix="dask-peer-") as scratch, \
            LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                         dashboard_address=None, local_directory=scratch) as cluster, \
            Client(cluster) as client:
        client.gather(client.map(noop, range(1, 201), [payload] * 200, pure=False))
        start = time.perf_counter()
        futures = client.map(noop, range(1, tasks + 1), [payload] * tasks, pure=False)
        results = client.gather(futures)
        seconds = time.perf_counter() - start
        numbers = sorted(number for number, _ in results)
        once = numbers == list(range(1, tasks + 1))
        micros = []
        for number in range(1, round_trips + 1):
            begin = time.perf_counter()
            back, _ = client.submit(noop, number, payload, pure=False).result()
            micros.append((time.perf_counter() - begin) * 1e6)
            once = once and back == number
        micros.sort()
        print("throughput %.1f" % (tasks / seconds))
        print("p50 %.1f" % micros[min(len(micros) - 1, len(micros) // 2)])
        print("p99 %.1f" % micros[min(len(micros) - 1, int(len(micros) * 0.99))])
        print("all-once %s" % ("yes" if once else "no"))


if __name__ == "__main__":
    main()
