# bash completion for cfbtool
_cfbtool() {
  local cur prev words cword
  _init_completion -s || return
  case $prev in
    -o | --output)
      _filedir
      return
      ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W '-o --output= -q --quiet -h --help -V --version --' -- "$cur"))
    [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
    return
  fi
  # The command is the first word that is no option (nor an option's argument).
  local i command="" operands=()
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      -o | --output) ((i++)) ;;
      -*) ;;
      *)
        if [[ -z $command ]]; then command=${words[i]}; else operands+=("${words[i]}"); fi
        ;;
    esac
  done
  local position=${#operands[@]}
  if [[ -z $command ]]; then
    COMPREPLY=($(compgen -W 'list cat pack unpack' -- "$cur"))
    return
  fi
  case $command:$position in
    pack:1 | unpack:1) _filedir -d ;;
    cat:1)
      # The stream paths the container holds.
      local file=${operands[0]}
      local IFS=$'\n'
      COMPREPLY=($(compgen -W "$(cfbtool list -- "$file" 2>/dev/null | awk '$1 == "stream" { sub(/^stream +[0-9]+  /, ""); sub(/  \(.*$/, ""); print }')" -- "$cur"))
      ;;
    *) _filedir ;;
  esac
} && complete -F _cfbtool cfbtool
