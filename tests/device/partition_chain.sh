#!/usr/bin/env bash
# Partition chains written by sfdisk, read by the partition-table reader: the work is
# done by partition_chain.py (see there).
# Usage: partition_chain.sh PARTITIONTABLE.exe
exec python3 "$(dirname "$0")/partition_chain.py" "$@"
