#!/usr/bin/env bash
# The layers' arrows point down: each folder includes only the layers it
# stands on. A header named by a layer it must not see is listed with the
# file and line that include it.
#
#   run_layers.sh SOURCE_DIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: run_layers.sh SOURCE_DIR" >&2; exit 2; }
cd "$1"

# folder: the layers its files may include (component/ never sees a backend)
rules=(
  "platform/core: core"
  "platform/graphics: core graphics"
  "platform/backend: core graphics backend"
  "platform/controls: core graphics backend controls a11y"
  "platform/a11y: core graphics backend controls a11y"
  "component: core graphics controls component"
)
failed=0
# A new layer folder needs its rule here, or it would go unchecked.
for folder in platform/*/; do
  folder=${folder%/}
  printf '%s\n' "${rules[@]}" | grep -q "^$folder:" || { echo "$folder/: no rule says which layers it may include"; failed=1; }
done
for rule in "${rules[@]}"; do
  folder=${rule%%:*}
  allowed=" ${rule#*: } "
  while IFS= read -r hit; do
    layer=$(printf '%s\n' "$hit" | sed -E 's#.*\#include "(platform/)?([a-z0-9]+)/.*#\2#')
    case "$allowed" in
      *" $layer "*) ;;
      *) echo "$hit: $folder must not include $layer/"; failed=1 ;;
    esac
  done < <(grep -rnE '^#include "(platform/[a-z0-9]+|component)/' "$folder" || true)
done
exit "$failed"
