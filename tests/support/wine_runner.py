#!/usr/bin/env python3
"""Runs a Windows test program under wine: CTest's emulator for the Windows build.

The tests use Linux programs as real peers (nginx as build storage, the minisign tool, quakestat), but a Linux
program started from inside wine reports no exit code. So this runner serves the test program on loopback:
it starts and stops those programs, runs them to completion, and turns the program's Windows paths into Linux
ones. The address is handed to the program in KOVALT_LINUX_HELPER; tests/support/linux_programs_windows.cpp
is the other end. One request per connection: a line of JSON, answered by a line of JSON.

Usage: wine_runner.py [--prefix WINEPREFIX] [--system-program NAME=FILE]... PROGRAM.exe ARGUMENTS...
The wine prefix is made on first use. Each --system-program puts FILE into the prefix's system folder as NAME,
in place of the system's own program of that name.
"""
import fcntl
import filecmp
import json
import os
import selectors
import shutil
import signal
import socket
import socketserver
import subprocess
import sys
import threading


INTERNET_CONNECTIONS = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections"
# The layout's version, a counter, the flags (1: direct) and three empty texts: proxy, bypass list, script.
DIRECT_CONNECTION = "46000000" "00000000" "01000000" + "00000000" * 3


def wine_prefix():
    return os.environ.get("WINEPREFIX") or os.path.expanduser("~/.wine")


def make_prefix_once(prefix):
    os.makedirs(prefix, exist_ok=True)
    with open(os.path.join(prefix, ".kovalt-prefix.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        ready = os.path.join(prefix, ".kovalt-prefix-ready")
        if not os.path.exists(ready):
            subprocess.run(["wineboot", "--init"], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            open(ready, "w").close()
        # The user's Internet settings: a direct connection, without automatic proxy detection, which would
        # look for a proxy on the network.
        direct = os.path.join(prefix, ".kovalt-direct-connection")
        if not os.path.exists(direct):
            subprocess.run(["wine", "reg", "add", INTERNET_CONNECTIONS, "/v", "DefaultConnectionSettings", "/t",
                            "REG_BINARY", "/d", DIRECT_CONNECTION, "/f"],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            open(direct, "w").close()


def install_system_program(prefix, name, program):
    target = os.path.join(prefix, "drive_c", "windows", "system32", name)
    if os.path.exists(target) and filecmp.cmp(program, target, shallow=False):
        return
    temporary = "%s.%d" % (target, os.getpid())
    shutil.copyfile(program, temporary)
    os.replace(temporary, target)


def install_tasklist(prefix, program):
    """Wine's tasklist lists nothing; the tests' lister, built beside the test programs, takes its place."""
    lister = os.path.join(os.path.dirname(os.path.abspath(program)), "kovalt_test_tasklist.exe")
    if os.path.exists(lister):
        install_system_program(prefix, "tasklist.exe", lister)


def linux_path(windows_path):
    """The Linux path of a path on one of the prefix's drives (C:\\..., Z:\\..., \\\\?\\C:\\...)."""
    path = windows_path.replace("\\", "/")
    if path.startswith("//?/"):
        path = path[4:]
    if len(path) < 2 or path[1] != ":":
        raise ValueError("not a drive path: " + windows_path)
    drive = os.path.realpath(os.path.join(wine_prefix(), "dosdevices", path[0].lower() + ":"))
    return os.path.join(drive, path[2:].lstrip("/"))


class Helper(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self):
        super().__init__(("127.0.0.1", 0), Request)
        self.lock = threading.Lock()
        self.processes = {}

    def stop_all(self):
        with self.lock:
            processes = list(self.processes.values())
            self.processes.clear()
        for process in processes:
            stop(process)


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Request(socketserver.StreamRequestHandler):
    def handle(self):
        request = json.loads(self.rfile.readline())
        try:
            answer = self.answer(request)
        except (OSError, ValueError, KeyError) as error:
            answer = {"error": str(error)}
        self.wfile.write(json.dumps(answer).encode() + b"\n")

    def answer(self, request):
        helper = self.server
        op = request["op"]
        if op == "path":
            return {"path": linux_path(request["path"])}
        if op == "run":
            done = subprocess.run(request["argv"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, timeout=120)
            return {"code": done.returncode, "output": done.stdout.decode("utf-8", "replace")}
        if op == "start":
            process = subprocess.Popen(request["argv"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
            with helper.lock:
                helper.processes[process.pid] = process
            return {"id": process.pid}
        with helper.lock:
            process = helper.processes[request["id"]]
        if op == "alive":
            return {"alive": process.poll() is None}
        if op == "stop":
            stop(process)
            with helper.lock:
                helper.processes.pop(request["id"], None)
            return {}
        raise ValueError("unknown request " + op)


def pass_on(source, target):
    """Copies what the pipe holds now; False once it has ended."""
    while True:
        try:
            chunk = os.read(source, 65536)
        except BlockingIOError:
            return True
        if not chunk:
            return False
        target.write(chunk)
        target.flush()


def run_passing_output_on(command):
    """Runs the command and passes its output on until it has exited; gives its exit code.

    The first program of a wine session starts wine's service processes, which inherit its output and hold it
    open for as long as the session lasts. Waiting for the end of that output would wait for the session, so
    the output is read only while the program runs, and what it left in the pipes once it has exited."""
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    targets = {process.stdout.fileno(): sys.stdout.buffer, process.stderr.fileno(): sys.stderr.buffer}
    with selectors.DefaultSelector() as selector:
        for source in targets:
            os.set_blocking(source, False)
            selector.register(source, selectors.EVENT_READ)
        while selector.get_map():
            exited = process.poll() is not None
            ready = list(targets) if exited else [key.fd for key, _ in selector.select(timeout=0.1)]
            for source in ready:
                if source in selector.get_map() and not pass_on(source, targets[source]):
                    selector.unregister(source)
            if exited:
                break
    process.stdout.close()
    process.stderr.close()
    return process.wait()


def main():
    arguments = sys.argv[1:]
    system_programs = {}
    while arguments[:1] in (["--prefix"], ["--system-program"]):
        if arguments[0] == "--prefix":
            os.environ["WINEPREFIX"] = arguments[1]
        else:
            name, program = arguments[1].split("=", 1)
            system_programs[name] = program
        arguments = arguments[2:]
    prefix = wine_prefix()
    os.environ["WINEPREFIX"] = prefix
    os.environ.setdefault("WINEDEBUG", "-all")
    # No desktop integration or dialogs: no menu entries, no Mono or Gecko prompts. The tests' own tasklist
    # is a native program, which wine runs in place of its built-in one only when told.
    os.environ.setdefault("WINEDLLOVERRIDES", "winemenubuilder.exe,mscoree,mshtml=;tasklist.exe=n")
    make_prefix_once(prefix)
    if system_programs:
        for name, program in system_programs.items():
            install_system_program(prefix, name, program)
    else:
        install_tasklist(prefix, arguments[0])
    helper = Helper()
    threading.Thread(target=helper.serve_forever, daemon=True).start()
    os.environ["KOVALT_LINUX_HELPER"] = "127.0.0.1:%d" % helper.server_address[1]
    try:
        # The program runs in the process that wine is started as; it learns that process's id, under which
        # Linux counts what it reads.
        code = run_passing_output_on(["sh", "-c", 'KOVALT_LINUX_PID=$$; export KOVALT_LINUX_PID; exec wine "$@"',
                                      "wine"] + arguments)
    finally:
        helper.shutdown()
        helper.stop_all()
    sys.exit(code)


if __name__ == "__main__":
    main()
