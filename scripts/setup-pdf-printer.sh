#!/usr/bin/env bash
# Gives this machine a real printer for the end-to-end print test: installs CUPS and the
# cups-pdf backend, starts the CUPS scheduler if it is not running, and adds a PDF queue
# "RIDIRI-PDF" (device cups-pdf:/) made the default. cups-pdf writes each job as a PDF into
# the "Out" directory of /etc/cups/cups-pdf.conf, ${HOME}/PDF of the printing user.
# Only as root; anything that cannot be done is reported and skipped (the test then skips).
set -uo pipefail
queue="RIDIRI-PDF"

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
      echo "setup-pdf-printer: cannot install ${need[*]}; the CUPS print test will skip"
      exit 0
    fi
  fi
fi

# The scheduler: started here where no service manager runs it (containers, CI).
if ! lpstat -r 2>/dev/null | grep -q "is running"; then
  cupsd || { echo "setup-pdf-printer: cupsd does not start"; exit 0; }
  for _ in $(seq 1 60); do
    lpstat -r 2>/dev/null | grep -q "is running" && break
    sleep 0.5
  done
  lpstat -r 2>/dev/null | grep -q "is running" || { echo "setup-pdf-printer: cupsd does not answer"; exit 0; }
fi

if ! lpstat -v "$queue" >/dev/null 2>&1; then
  model="$(lpinfo -m 2>/dev/null | awk '/cups-pdf\/CUPS-PDF_opt\.ppd/ {print $1; exit}')"
  [ -n "$model" ] || model="$(lpinfo -m 2>/dev/null | awk '/CUPS-PDF/ {print $1; exit}')"
  if [ -z "$model" ]; then
    echo "setup-pdf-printer: no cups-pdf driver listed"
    exit 0
  fi
  lpadmin -p "$queue" -E -v cups-pdf:/ -m "$model" -D "PDF files (cups-pdf)" 2>/dev/null ||
    { echo "setup-pdf-printer: cannot add $queue"; exit 0; }
fi
lpadmin -d "$queue" 2>/dev/null
echo "setup-pdf-printer: $queue ready, default printer; PDFs go to $(awk '/^Out /{print $2}' /etc/cups/cups-pdf.conf)"
