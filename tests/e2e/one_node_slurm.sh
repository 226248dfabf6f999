#!/usr/bin/env bash
# A Slurm cluster of one node, for the tests: munge, the controller and the
# node daemon, each with its files in DIR and ports of its own.
#
#   one_node_slurm.sh start DIR    (prints the SLURM_CONF to use)
#   one_node_slurm.sh stop DIR
set -euo pipefail
cmd=$1
dir=$2
case "$cmd" in
  start)
    for p in munged mungekey slurmctld slurmd sbatch squeue; do
      command -v "$p" >/dev/null || { echo "missing $p" >&2; exit 77; }
    done
    [ "$(id -u)" -eq 0 ] || { echo "the node daemon needs root" >&2; exit 77; }
    mkdir -p "$dir"/{etc,state,spool,log,run,munge}
    chmod 700 "$dir/munge"
    mungekey -c -k "$dir/munge/munge.key" -f >/dev/null
    munged --key-file="$dir/munge/munge.key" --socket="$dir/munge/sock" --pid-file="$dir/munge/munged.pid" \
      --seed-file="$dir/munge/seed" --log-file="$dir/munge/munged.log" -f
    host=$(hostname -s)
    # Ports from the process id, so that two test runs do not meet.
    port=$((20000 + ($$ % 20000)))
    cat > "$dir/etc/slurm.conf" <<CONF
ClusterName=testcluster
SlurmctldHost=$host
AuthType=auth/munge
AuthInfo=socket=$dir/munge/sock
CredType=cred/munge
SlurmUser=root
SlurmdUser=root
SlurmctldPort=$port
SlurmdPort=$((port + 1))
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/run/slurmctld.pid
SlurmdPidFile=$dir/run/slurmd.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
NodeName=$host CPUs=$(nproc) State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
    export SLURM_CONF=$dir/etc/slurm.conf
    slurmctld -f "$SLURM_CONF"
    slurmd -f "$SLURM_CONF"
    # The node is up when the controller lists it idle.
    for _ in $(seq 1 100); do
      if sinfo -h -o %t 2>/dev/null | grep -q idle; then
        echo "$SLURM_CONF"
        exit 0
      fi
      sleep 0.2
    done
    echo "the one-node cluster did not come up" >&2
    exit 1
    ;;
  stop)
    for f in "$dir/run/slurmd.pid" "$dir/run/slurmctld.pid" "$dir/munge/munged.pid"; do
      [ -f "$f" ] || continue
      pid=$(cat "$f")
      kill "$pid" 2>/dev/null || continue
      # Gone before the next one stops, and before the caller removes DIR.
      for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    done
    ;;
esac
