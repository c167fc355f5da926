# Sourced: FN, the bridge's function numbers by name (FN[Hello], FN[WriteTextFile],
# ...), read from the one table the program is built from.
declare -A FN
while read -r name number; do FN[$name]=$number; done < <(
  sed -n 's/^ *X(\([A-Za-z]*\), \([0-9]*\),.*/\1 \2/p' \
    "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/shared/bridge/bridge_functions.h")
