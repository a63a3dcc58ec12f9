# The product's files as scripts/product_files.txt lists them (sourced, not run).

# product_files PRESET: the names of the product's files for that width, one a line.
product_files() {
  local preset=$1 name only
  while read -r name only; do
    case "$name" in '' | '#'*) continue ;; esac
    [ -z "$only" ] || [ "$only" = "$preset" ] || continue
    printf '%s\n' "$name"
  done <"$VELMORA_ROOT/scripts/product_files.txt"
}
