# Sourced by the scripts and tests that run the stand-in's Chromium engine:
# its processes are found by the ids the stand-in recorded in a transcript
# ("engine-processes": the helper, the helper that serves the profile, and
# Chromium's browser process), never by name, so a browser or a run that is
# not ours is never touched.

# standin_recorded KEYS TRANSCRIPT...: the process ids recorded under any of
# KEYS (comma-separated: helper, server, browser), one a line, each once.
standin_recorded() {
  python3 - "$@" <<'PY'
import json, sys
keys, seen = sys.argv[1].split(","), []
for path in sys.argv[2:]:
    try:
        lines = open(path, encoding="utf-8").readlines()
    except OSError:
        continue
    for line in lines:
        try:
            r = json.loads(line)
        except ValueError:
            continue
        if r.get("event") == "engine-processes":
            for key in keys:
                pid = r.get(key)
                if isinstance(pid, int) and pid > 0 and pid not in seen:
                    seen.append(pid)
print("\n".join(map(str, seen)))
PY
}

# standin_pids TRANSCRIPT...: every recorded process id, one a line.
standin_pids() { standin_recorded helper,server,browser "$@"; }

# process_tree PID...: the processes and all their descendants still running.
process_tree() {
  local pid child
  for pid in "$@"; do
    [ -d "/proc/$pid" ] || continue
    echo "$pid"
    for child in $(pgrep -P "$pid" || true); do process_tree "$child"; done
  done
}

# end_standin_processes SECONDS TRANSCRIPT...: waits up to SECONDS for the
# recorded processes to end by themselves, then ends what is left (with its
# descendants). Prints what it had to end, if anything; returns 1 then.
end_standin_processes() {
  local seconds=$1
  shift
  local pids left=""
  pids=$(standin_pids "$@")
  [ -n "$pids" ] || return 0
  for _ in $(seq 1 $((seconds * 5))); do
    left=$(process_tree $pids)
    [ -z "$left" ] && return 0
    sleep 0.2
  done
  ps -o pid=,args= -p "$(echo $left | tr ' ' ,)" 2>/dev/null | cut -c1-100
  kill -9 $left 2>/dev/null || true
  return 1
}
