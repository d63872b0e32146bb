#!/bin/bash
# The work make test runs beside its tests, in a process group of its own whose id is the process id make gets, so
# that holding it still (harness/lib.sh) and letting it go signal that group alone, never a process that took over
# the id of one gone.
#   beside.sh start CMD...  runs CMD as that work: this process becomes the group's leader and stays until the work has
#                           ended and it is let go (normal), so that the group's id is never another's meanwhile; its
#                           exit code is the work's; when the shell that started it goes (make stopped by Ctrl-C,
#                           which reaches make's group only), the work's group is ended with it
#   beside.sh normal PGID   moves the group from idle work (SCHED_IDLE) to the normal policy, keeping its nice value,
#                           once the tests no longer need the processors, lets it go on where a check left it held,
#                           and lets the leader end with the work; a process started after this inherits the new policy
set -u
case "${1:-}" in
start)
  shift
  [ $# -gt 0 ] || { echo "usage: beside.sh start CMD..." >&2; exit 2; }
  exec perl -e '
    use POSIX ();
    setpgrp(0, 0) or die "beside.sh: no process group of its own: $!\n";
    $0 = "beside.sh: the leader of the work beside the tests";
    my $starter = getppid();
    my $released = 0;
    $SIG{USR1} = sub { $released = 1 };
    my $work = fork() // die "beside.sh: cannot start $ARGV[0]: $!\n";
    if ($work == 0) {
      $SIG{USR1} = "DEFAULT";
      exec { $ARGV[0] } @ARGV or die "beside.sh: cannot run $ARGV[0]: $!\n";
    }
    my $status;
    until (defined $status && $released) {
      $status = $? if !defined $status && waitpid($work, POSIX::WNOHANG()) == $work;
      if (getppid() != $starter) {
        $SIG{TERM} = "IGNORE";
        kill "TERM", -$$;
        kill "CONT", -$$;
        exit 1;
      }
      select(undef, undef, undef, 0.2);
    }
    exit(POSIX::WIFEXITED($status) ? POSIX::WEXITSTATUS($status) : 128 + POSIX::WTERMSIG($status));
  ' -- "$@"
  ;;
normal)
  group=${2:?process group}
  for pid in $(ps -e -o pid=,pgid= | awk -v group="$group" '$2 == group { print $1 }'); do
    chrt --other --all-tasks --pid 0 "$pid" 2>/dev/null
  done
  kill -CONT -- "-$group" 2>/dev/null
  kill -USR1 "$group" 2>/dev/null
  exit 0
  ;;
*)
  echo "usage: beside.sh start CMD... | beside.sh normal PGID" >&2
  exit 2
  ;;
esac
