#!/usr/bin/env bash
# The project's own Wine prefix, kept inside the build folder and away from
# the machine's home folder, with a throwaway certificate authority of its own
# that the HTTPS tests sign their server certificates with.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/env.sh"

if [ ! -f "$WINEPREFIX/.velmora-ready" ]; then
  echo "setup: creating the Wine prefix $WINEPREFIX"
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  env "${WINE_LOCALE[@]}" "$WINE64" wineboot -i >/dev/null 2>&1 </dev/null
  /usr/lib/wine/wineserver -w
  # A new prefix links Desktop, Documents and friends to $HOME: make them real folders here.
  for d in "$WINEPREFIX"/drive_c/users/*/; do
    for link in "$d"*; do
      if [ -L "$link" ]; then rm "$link"; mkdir -p "$link"; fi
    done
  done
  # No window manager runs on the virtual display: unmanaged windows spare Wine its
  # two-second wait for one at every hide and destroy.
  env "${WINE_LOCALE[@]}" "$WINE64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 </dev/null
  /usr/lib/wine/wineserver -w
  touch "$WINEPREFIX/.velmora-ready"
fi

# Sound goes through Wine's ALSA driver (no sound server runs here): without a device it is
# silent, and a test names a recording device of its own by ALSA_CONFIG_PATH.
if [ ! -f "$WINEPREFIX/.velmora-audio" ]; then
  # No wait for the Wine server to end: one may serve a test run that called this setup.
  env "${WINE_LOCALE[@]}" "$WINE64" reg add 'HKCU\Software\Wine\Drivers' /v Audio /d alsa /f >/dev/null 2>&1 </dev/null
  touch "$WINEPREFIX/.velmora-audio"
fi

# The test authority: made here with Debian's openssl, trusted by this prefix only
# (an entry of the machine's root store in the prefix's registry, which Wine's
# crypt32 reads beside the host's certificates). Its key never leaves the prefix.
ca="$WINEPREFIX/velmora-test-ca"
if [ ! -f "$ca/.trusted" ]; then
  echo "setup: making the test certificate authority of $WINEPREFIX"
  rm -rf "$ca"
  mkdir -p "$ca"
  /usr/bin/openssl req -x509 -newkey rsa:2048 -nodes -keyout "$ca/ca.key" -out "$ca/ca.pem" -days 3650 \
    -subj "/CN=Velmora test authority" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" >/dev/null 2>&1
  /usr/bin/openssl x509 -in "$ca/ca.pem" -outform DER -out "$ca/ca.der"
  thumbprint="$(/usr/bin/openssl x509 -in "$ca/ca.pem" -noout -fingerprint -sha1 | sed 's/.*=//; s/://g')"
  size="$(stat -c %s "$ca/ca.der")"
  # A stored certificate is a property list: id 32 (the encoded certificate), 1, length, bytes.
  blob="$( (printf '20 00 00 00 01 00 00 00 %02x %02x %02x %02x\n' $((size & 255)) $((size >> 8 & 255)) \
            $((size >> 16 & 255)) $((size >> 24 & 255)); od -An -v -tx1 "$ca/ca.der") | tr -s ' \n' ' ' |
          sed 's/^ //; s/ $//; s/ /,/g')"
  printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\%s]\n"Blob"=hex:%s\n' \
    "$thumbprint" "$blob" > "$ca/ca.reg"
  env "${WINE_LOCALE[@]}" "$WINE64" reg import "Z:${ca//\//\\}\\ca.reg" >/dev/null 2>&1 </dev/null
  touch "$ca/.trusted"
fi
