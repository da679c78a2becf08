#!/usr/bin/env python3
"""Checks a stand-in run against its scenario's expectations.

Lines of the scenario starting with "#>" are regular expressions that whole
lines of the call log must match, in this order (other calls may come in
between); "#!" lines give the exit status ("#! status N"), a regex some line
of stderr must match ("#! stderr RE"), and one a log line must never match
("#! never RE"), and how many log lines match a regex ("#! count N RE").
"""
import re
import sys


def main(scenario_path, log_path, stderr_path, status):
    with open(scenario_path, encoding="utf-8") as f:
        scenario = f.read().splitlines()
    with open(log_path, encoding="utf-8", errors="replace") as f:
        log = f.read().splitlines()
    with open(stderr_path, encoding="utf-8", errors="replace") as f:
        stderr = [line.rstrip("\r") for line in f.read().splitlines()]
    failures = []
    expected_status = 0
    position = 0
    for line in scenario:
        if line.startswith("#> "):
            pattern = re.compile(line[3:])
            found = next((i for i in range(position, len(log)) if pattern.fullmatch(log[i])), None)
            if found is None:
                seen = log[position:position + 6] if position < len(log) else ["(end of log)"]
                failures.append(f"expected a call matching {line[3:]!r} after log line {position};"
                                f" seen from there: {seen}")
                break
            position = found + 1
        elif line.startswith("#! status "):
            expected_status = int(line.split()[2])
        elif line.startswith("#! stderr "):
            pattern = re.compile(line[len("#! stderr "):])
            if not any(pattern.search(l) for l in stderr):
                failures.append(f"expected stderr to match {pattern.pattern!r}; stderr was: {stderr}")
        elif line.startswith("#! never "):
            pattern = re.compile(line[len("#! never "):])
            bad = [l for l in log if pattern.search(l)]
            if bad:
                failures.append(f"no call may match {pattern.pattern!r}; seen: {bad}")
        elif line.startswith("#! count "):
            _, _, n, regex = line.split(" ", 3)
            matching = [l for l in log if re.search(regex, l)]
            if len(matching) != int(n):
                failures.append(f"expected {n} calls matching {regex!r}, seen {len(matching)}: {matching}")
    if status != expected_status:
        failures.append(f"exit status {status}, expected {expected_status}; stderr: {stderr}")
    for failure in failures:
        print("FAIL: " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])))
