#!/usr/bin/env bash
# Gives this machine a real printer for the end-to-end print test: installs CUPS and the
# cups-pdf backend, starts the CUPS scheduler if it is not running, and adds a PDF queue
# "RIDIRI-PDF" (device cups-pdf:/) made the default. cups-pdf writes each job as a PDF into
# the "Out" directory of /etc/cups/cups-pdf.conf, ${HOME}/PDF of the printing user.
# Only as root, where a queue that cannot be made fails the script (and so the test run);
# without root it only says so, and the print test skips.
set -uo pipefail
queue="RIDIRI-PDF"
fail() { echo "setup-pdf-printer: $*" >&2; exit 1; }

if [ "$(id -u)" -ne 0 ]; then
  echo "setup-pdf-printer: not root, no PDF queue set up (the CUPS print test will skip)"
  exit 0
fi

need=()
for p in cups printer-driver-cups-pdf; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  if ! apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null 2>&1; then
    apt-get update -qq >/dev/null 2>&1
    if ! apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null 2>&1; then
      fail "cannot install ${need[*]}"
    fi
  fi
fi

# CUPS runs its filters as the user lp, who must be able to pass through the root folder; a
# root folder closed to others (a chroot made in a private temporary folder) keeps every
# filter from starting, and each page comes out blank. A normal system's root is 0755.
if [ $(( 0$(stat -c %a /) & 01 )) -eq 0 ]; then
  chmod o+x / || fail "the root folder is closed to others and cannot be opened for CUPS's filters"
  echo "setup-pdf-printer: opened the root folder for passing through (o+x), for CUPS's filters"
fi

# The scheduler: started here where no service manager runs it (containers, CI).
if ! lpstat -r 2>/dev/null | grep -q "is running"; then
  cupsd || fail "cupsd does not start"
  for _ in $(seq 1 60); do
    lpstat -r 2>/dev/null | grep -q "is running" && break
    sleep 0.5
  done
  lpstat -r 2>/dev/null | grep -q "is running" || fail "cupsd does not answer"
fi

if ! lpstat -v "$queue" >/dev/null 2>&1; then
  # The driver package's own PPD file: a freshly started scheduler may list no models yet
  # (lpinfo -m), but the file is always there once the package is.
  ppd="$(dpkg -L printer-driver-cups-pdf 2>/dev/null | grep -m1 '/CUPS-PDF_opt\.ppd$')"
  [ -n "$ppd" ] || ppd="$(dpkg -L printer-driver-cups-pdf 2>/dev/null | grep -m1 '\.ppd$')"
  [ -n "$ppd" ] && [ -f "$ppd" ] || fail "printer-driver-cups-pdf installed no PPD file"
  lpadmin -p "$queue" -E -v cups-pdf:/ -P "$ppd" -D "PDF files (cups-pdf)" 2>/dev/null ||
    fail "cannot add $queue from $ppd"
  lpstat -v "$queue" >/dev/null 2>&1 || fail "$queue was added but is not listed"
fi
lpadmin -d "$queue" 2>/dev/null || fail "cannot make $queue the default printer"
echo "setup-pdf-printer: $queue ready, default printer; PDFs go to $(awk '/^Out /{print $2}' /etc/cups/cups-pdf.conf)"
