#!/bin/sh
# Runs a command as an unprivileged user, for tests of permissions that the superuser would
# pass anyway: as root through setpriv as nobody, otherwise as the user who runs it.
if [ "$(id -u)" = 0 ]; then
  exec setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"
fi
exec "$@"
