#!/bin/sh
# Stand-in pstops of the envelope fuzz target (installed as serverbin/filter/pstops of the fuzz
# build): refuses any argument count but the job's six, and copies the job file to its output.
[ $# -eq 6 ] || { echo "ERROR: pstops stand-in: $# arguments" >&2; exit 2; }
exec /bin/cat -- "$6"
