# bash completion for rptinst, rptctl, rptprog and rptalign; installed under
# each name so that bash-completion loads it for any of them. Needs nothing
# but bash. The options come from the program's own --help, so they never
# fall behind it.

# The word being completed and the one before it, as the user typed them
# (bash itself splits words at "=" and ":", which options and devices hold).
_rptsuite_words() {
  local line=${COMP_LINE:0:COMP_POINT}
  read -ra _rptsuite_words <<<"$line"
  local n=${#_rptsuite_words[@]}
  _rptsuite_cur="" _rptsuite_prev=""
  if [[ $line =~ [[:space:]]$ ]]; then
    _rptsuite_prev=${_rptsuite_words[n-1]}
  else
    _rptsuite_cur=${_rptsuite_words[n-1]}
    ((n > 1)) && _rptsuite_prev=${_rptsuite_words[n-2]}
  fi
}

# Offers the candidates that start with the typed word. bash replaces only
# what follows the word's last break character, so that much is cut off.
_rptsuite_reply() {
  local word=$1 prefix="" c i
  shift
  for ((i = ${#word} - 1; i >= 0; i--)); do
    if [[ $COMP_WORDBREAKS == *"${word:i:1}"* ]]; then
      prefix=${word:0:i+1}
      break
    fi
  done
  for c in "$@"; do
    if [[ $c == "$word"* ]]; then
      COMPREPLY+=("${c#"$prefix"}")
      [[ $c == *= || $c == */ ]] && compopt -o nospace 2>/dev/null
    fi
  done
  return 0
}

# Files (folders with -d) under the typed path, each behind lead.
_rptsuite_paths() {
  local kind=-f
  if [[ $1 == -d ]]; then
    kind=-d
    shift
  fi
  local lead=$1 path=$2 p
  local -a found=()
  while IFS= read -r p; do
    [[ -d $p ]] && p+=/
    found+=("$lead$p")
  done < <(compgen $kind -- "$path")
  _rptsuite_reply "$lead$path" "${found[@]}"
}

_rptsuite_devices() {
  local lead=$1 d
  local -a devices=(virtual virtual:ideal virtual:ftdi virtual:ftdi-16ms virtual:cp210x
    virtual:pl2303 virtual:ch341 virtual:cdc-acm)
  for d in /dev/serial/by-id/* /dev/ttyUSB* /dev/ttyACM* /dev/ttyS*; do
    [[ -e $d ]] && devices+=("$d")
  done
  _rptsuite_reply "$lead$2" "${devices[@]/#/$lead}"
}

# Values of the option name, behind lead ("--name=" or nothing).
_rptsuite_value() {
  local name=$1 value=$2 lead=$3
  case $name in
    --port) _rptsuite_reply "$lead$value" "${lead}COM1" "${lead}COM2" ;;
    --com1 | --com2 | --device) _rptsuite_devices "$lead" "$value" ;;
    -C | --folder | --history) _rptsuite_paths -d "$lead" "$value" ;;
    --verify) _rptsuite_reply "$lead$value" "${lead}on" "${lead}off" ;;
    --drive | --data-dir | --program-dir | --description) ;;
    *) _rptsuite_paths "$lead" "$value" ;;
  esac
}

# Adds the options that a --help text lists to _rptsuite_options; one that
# takes a value ("--name=VALUE", "--name VALUE") is listed as "--name=".
_rptsuite_help_options() {
  local line word
  while IFS= read -r line; do
    [[ $line =~ ^[[:space:]]+(-[A-Za-z][, ]+)?(--[a-z0-9][a-z0-9-]*)([= ][A-Z<\[])? ]] || continue
    word=${BASH_REMATCH[2]}
    [[ -n ${BASH_REMATCH[3]} ]] && word+="="
    [[ " ${_rptsuite_options[*]} " == *" $word "* ]] || _rptsuite_options+=("$word")
  done < <("$@" --help 2>/dev/null)
}

# Completes an option or an option's value; 1 when the word is neither.
_rptsuite_option() {
  local cur=$_rptsuite_cur prev=$_rptsuite_prev o
  if [[ $cur == --*=* ]]; then
    _rptsuite_value "${cur%%=*}" "${cur#*=}" "${cur%%=*}="
    return 0
  fi
  if [[ $prev == -* && $prev != *=* ]]; then
    for o in "${_rptsuite_options[@]}" -C= -o=; do
      if [[ $o == "$prev=" ]]; then
        _rptsuite_value "$prev" "$cur" ""
        return 0
      fi
    done
  fi
  if [[ $cur == -* ]]; then
    _rptsuite_reply "$cur" "${_rptsuite_options[@]}"
    return 0
  fi
  return 1
}

_rptinst() {
  COMPREPLY=()
  _rptsuite_options=()
  _rptsuite_words
  _rptsuite_help_options "${_rptsuite_words[0]}"
  _rptsuite_option && return 0
  _rptsuite_paths -d "" "$_rptsuite_cur"
}

_rptctl() {
  COMPREPLY=()
  _rptsuite_words
  local program=${_rptsuite_words[0]} verb="" w
  local verbs=" read program verify export import diff trace info probe "
  for w in "${_rptsuite_words[@]:1}"; do
    [[ $w == "$_rptsuite_cur" ]] && break
    if [[ $verbs == *" $w "* ]]; then
      verb=$w
      break
    fi
  done
  # The options before the command are good after it too.
  _rptsuite_options=()
  _rptsuite_help_options "$program"
  [[ -n $verb ]] && _rptsuite_help_options "$program" "$verb"
  _rptsuite_option && return 0
  if [[ -z $verb ]]; then
    # shellcheck disable=SC2086
    _rptsuite_reply "$_rptsuite_cur" $verbs
    return 0
  fi
  case $verb in
    program | verify | export | import | diff | trace) _rptsuite_paths "" "$_rptsuite_cur" ;;
  esac
  return 0
}

# The full-screen programs take nothing but --help and --version.
_rptprog() {
  COMPREPLY=()
  _rptsuite_options=()
  _rptsuite_words
  local n=${#_rptsuite_words[@]}
  # One word at most, and only an option: a folder or file is no argument.
  ((n > 2)) && return 0
  ((n == 2)) && [[ -z $_rptsuite_cur ]] && return 0
  [[ -z $_rptsuite_cur || $_rptsuite_cur == -* ]] || return 0
  _rptsuite_help_options "${_rptsuite_words[0]}"
  _rptsuite_reply "$_rptsuite_cur" "${_rptsuite_options[@]}"
}

_rptalign() { _rptprog; }

complete -F _rptinst rptinst
complete -F _rptctl rptctl
complete -F _rptprog rptprog
complete -F _rptalign rptalign
