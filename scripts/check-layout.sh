#!/usr/bin/env bash
# Checks the include rules of the tree and names every line that breaks one:
# - the core (vireo/src/core) includes only the standard library, its own
#   headers (core/<room>/...), the shell's public headers (vireo/...) and the
#   few portable libraries listed below: never a backend, an OS service's
#   implementation or a platform header;
# - a command group (core/groups/<name>_group.*) includes no other group's
#   header: what groups share sits in the room's shared headers;
# - the link-opening command group (vireo/plugins/) includes only the
#   shell's public headers and its own, never vireo/src/.
#   scripts/check-layout.sh    exit 0 when every rule holds, 1 otherwise
set -euo pipefail
cd "$(dirname "$0")/.."

# Libraries the portable core may use besides the standard library.
core_libraries='^(brotli/decode\.h|nlohmann/json\.hpp)$'
# Standard library headers: no extension, no folder.
standard='^[a-z_]+$'

broken=()
# Every `#include` of the tracked files under $1 as "file:line:target".
includes() {
    git ls-files -z -- "$1" | xargs -0 -r grep -nH -E '^[[:space:]]*#[[:space:]]*include' |
        sed -E 's/^([^:]*):([0-9]*):[[:space:]]*#[[:space:]]*include[[:space:]]*(.*)$/\1:\2:\3/'
}

while IFS=: read -r file line target; do
    [ -n "$file" ] || continue
    name=${target:1:${#target}-2}
    case "$target" in
    \<*)
        [[ $name =~ $standard || $name =~ $core_libraries ]] ||
            broken+=("$file:$line: the core includes <$name>, a platform or outside header")
        ;;
    \"*)
        case "$name" in
        core/*/*.hpp | vireo/*.hpp) ;;
        *) broken+=("$file:$line: the core includes \"$name\"; core files include core/<room>/... and vireo/... only") ;;
        esac
        if [[ $file =~ /core/groups/([a-z_]+)_group\.[ch]pp$ ]]; then
            own=${BASH_REMATCH[1]}
            if [[ $name =~ ^core/groups/([a-z_]+)_group\.hpp$ && ${BASH_REMATCH[1]} != "$own" ]]; then
                broken+=("$file:$line: the $own group includes the ${BASH_REMATCH[1]} group's header; share through core/groups/ shared headers")
            fi
        fi
        ;;
    esac
done < <(includes 'vireo/src/core/')

while IFS=: read -r file line target; do
    [ -n "$file" ] || continue
    name=${target:1:${#target}-2}
    if [[ $target == \"* && ! ($name == vireo/* || $name == opener/*) ]]; then
        broken+=("$file:$line: the opener group includes \"$name\"; a command group outside the core includes vireo/... and its own headers only")
    fi
done < <(includes 'vireo/plugins/')

if ((${#broken[@]})); then
    echo "check-layout: ${#broken[@]} include(s) break the layout rules (CONTRIBUTING.md, \"Files\"):"
    printf '  %s\n' "${broken[@]}"
    exit 1
fi
echo "check-layout: the core, the command groups and the opener keep the include rules."
