#!/usr/bin/env bash
# Checks the bash completion of tavrino-cli with compgen-driven calls of the
# completion function, against the shipped catalogue and a folder of files.
# usage: completion_test.sh COMPLETION_FILE FOLDER_WITH_tavrino-cli_AND_DATA
set -uo pipefail
completion=$1
PATH="$(cd "$2" && pwd):$PATH"
export XDG_CONFIG_HOME=$(mktemp -d)   # no user config.ini: the shipped one decides
work=$(mktemp -d)
trap 'rm -rf "$work" "$XDG_CONFIG_HOME"' EXIT
# shellcheck source=/dev/null
source "$completion"
failed=0

# complete LINE: the candidates for the last word of LINE (a trailing space
# starts a new, empty word), sorted, on one line.
complete_line()
{
    read -ra COMP_WORDS <<<"$1"
    [[ $1 == *' ' ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _tavrino_cli
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

check()
{
    local got
    got=$(complete_line "$1")
    if [[ $got != "$2" ]]; then
        echo "FAIL: '$1' gave '$got', expected '$2'"
        failed=1
    fi
}

cd "$work"
mkdir shows
touch wall.mvx roof.mvx colours.cli notes.txt frame.png intro.tol
check "tavrino-cli " "--help --version animation effect export-sd info new render text wire"
check "tavrino-cli ex" "export-sd"
check "tavrino-cli info " "roof.mvx shows wall.mvx"
check "tavrino-cli wire wall.mvx " "area module point"
check "tavrino-cli wire wall.mvx module --mode 2 --" "--at --corner --help --mode --own-port --size"
check "tavrino-cli wire wall.mvx area --m" "--mode"
check "tavrino-cli new wall.mvx --lamp RGB" "RGB RGBW"
check "tavrino-cli new wall.mvx --model QX-" "QX-A QX-B QX-C QX-D QX-E QX-W"
# Chips of the catalogue file, by hand: QX-A has three in Chinese.
check "tavrino-cli new wall.mvx --model QX-A --lang cn --chip " "DMX512标准 SM16703 WS2811"
check "tavrino-cli new wall.mvx --lang cn --model QX-W --chip S" "SK6812 SM16703"
check "tavrino-cli new wall.mvx --chip T" "TM1804 TM1814 TM1914"
check "tavrino-cli effect wall.mvx --colors " "colours.cli shows"
check "tavrino-cli effect wall.mvx p" "push-down push-left push-right push-up"
check "tavrino-cli render wall.mvx --scene 0 -o " "frame.png shows"
check "tavrino-cli export-sd wall.mvx " "shows"
check "tavrino-cli export-sd wall.mvx out --pwm --" "--help --max --order --pwm --replace-folders"
check "tavrino-cli text wall.mvx --direction " "down left right up"
check "tavrino-cli text wall.mvx --t" "--text --ticks"
check "tavrino-cli animation wall.mvx " "intro.tol roof.mvx shows wall.mvx"
check "tavrino-cli animation wall.mvx intro.tol --" "--channel --end --help --scene --start"
exit $failed
