#!/usr/bin/env bash
# Lighthouse's scores for the browser version as a phone (mobile form factor), served as
# shipped by tools/web_serve.py on this machine alone: prints each category's score and what
# fell short. Lighthouse comes from the npm registry into build-web/lighthouse, once.
set -euo pipefail
cd "$(dirname "$0")/.."
SITE=$(tools/web_build.sh)
LH=build-web/lighthouse
if [ ! -x "$LH/node_modules/.bin/lighthouse" ]; then
  mkdir -p "$LH"
  (cd "$LH" && npm install --no-audit --no-fund --loglevel=error lighthouse@12.8.2 >/dev/null)
fi
out=$(mktemp)
python3 tools/web_serve.py --bind 127.0.0.1 "$SITE" 0 > "$out" &
server=$!
trap 'kill $server 2>/dev/null; rm -f "$out"' EXIT
for _ in $(seq 50); do grep -q 'the game is at' "$out" && break; sleep 0.1; done
url=$(grep -o 'http://localhost:[0-9]*/' "$out")
CHROME_PATH=${CHROMIUM:-$(command -v chromium)} "$LH/node_modules/.bin/lighthouse" "$url" --quiet \
  --form-factor=mobile --output=json --output-path="$LH/report.json" \
  --chrome-flags="--headless --no-sandbox --enable-unsafe-swiftshader --use-angle=swiftshader"
python3 - "$LH/report.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
for key, c in r["categories"].items():
    print(f"{c['title']}: {round(c['score'] * 100)}")
for key, a in r["audits"].items():
    if a.get("score") is not None and a["score"] < 1 and a["scoreDisplayMode"] in ("binary", "numeric"):
        print(f"  {a['title']} ({a.get('displayValue', a['score'])})")
PY
