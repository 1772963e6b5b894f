#!/bin/sh
# in_private_tmp.sh COMMAND [ARG...]
# Runs COMMAND in a mount and IPC namespace of its own with an empty tmpfs on
# /tmp, where the libraries' start-up pipes live: the tests neither see nor
# leave anything in the machine's /tmp. Needs root.
exec unshare --mount --ipc --propagation private \
  sh -c 'mount -t tmpfs keb-bioscli-tmp /tmp && exec "$@"' sh "$@"
