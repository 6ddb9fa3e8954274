"""The processes of a desktop as /proc tells them: each one's processor time, the members of a
session, and the processor time each of a desktop's parts (Desktop.processes) used over a
stretch of a run."""

import os


def _stat_fields(pid):
    """/proc/PID/stat after the command's name (which may hold spaces and parentheses): the
    state first. None when the process is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()
    except (FileNotFoundError, ProcessLookupError):
        return None


def cpu_seconds(pid):
    """Processor time (user + system, every thread) that process `pid` has used so far."""
    fields = _stat_fields(pid)
    if fields is None:
        raise ProcessLookupError(pid)
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def running(process):
    """[its pid] while the subprocess `process` runs, else []."""
    return [process.pid] if process and process.poll() is None else []


def session_members(leader):
    """The live processes of the session `leader` started (start_new_session): the leader and
    whatever it started that kept the session, helpers that a D-Bus session starts included."""
    members = []
    for name in os.listdir("/proc"):
        if name.isdigit():
            fields = _stat_fields(name)
            if fields is not None and int(fields[3]) == leader and fields[0] != "Z":
                members.append(int(name))
    return sorted(members)


def processor_times(parts):
    """{part: {pid: seconds}} of `parts`, {part: [pid]}; a process gone meanwhile is left
    out."""
    times = {}
    for part, pids in parts.items():
        times[part] = {}
        for pid in pids:
            try:
                times[part][pid] = cpu_seconds(pid)
            except ProcessLookupError:
                pass
    return times


def processor_time_used(before, after):
    """{part: seconds} each part used between two processor_times readings. A process that
    came up in between counts from its start; one that ended in between is not counted, as
    its last moments cannot be read: a desktop's processes live through a run."""
    return {part: sum(seconds - before.get(part, {}).get(pid, 0.0)
                      for pid, seconds in pids.items())
            for part, pids in after.items()}
