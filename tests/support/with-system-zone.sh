#!/bin/sh
# with-system-zone.sh ZONE COMMAND...: runs COMMAND with TZ unset and the system time zone
# (/etc/localtime) set to ZONE, inside a private user and mount namespace so that nothing
# outside sees the change. Exits 77, "skipped", where such a namespace cannot be made.
zone="/usr/share/zoneinfo/$1"
shift
[ -f "$zone" ] && [ -e /etc/localtime ] || exit 77
unshare --user --map-root-user --mount true 2>/dev/null || exit 77
exec unshare --user --map-root-user --mount sh -c '
    mount --bind "$0" /etc/localtime || exit 77
    exec env -u TZ BREVAN_TEST_SYSTEM_ZONE=1 "$@"' "$zone" "$@"
