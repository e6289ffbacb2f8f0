# bash completion for gemconv: its options, the values some of them take, and metafiles.
_gemconv() {
  local cur prev
  cur="${COMP_WORDS[COMP_CWORD]}"
  prev=""
  [ "$COMP_CWORD" -gt 0 ] && prev="${COMP_WORDS[COMP_CWORD-1]}"
  local options="-o --output -d --directory -f --format --dpi --crop --background --profile --setting --mode --input --filter -q --quiet -h --help --version"

  # The value of "--option=value" in one word.
  if [[ "$cur" == --*=* ]]; then
    prev="${cur%%=*}"
    cur="${cur#*=}"
  fi

  local IFS=$'\n'
  case "$prev" in
    -f|--format)
      COMPREPLY=($(compgen -W $'svg\npng\npdf\ntrace' -- "$cur"))
      return 0 ;;
    --input)
      COMPREPLY=($(compgen -W $'file\nmemory\nstream' -- "$cur"))
      return 0 ;;
    --background)
      COMPREPLY=($(compgen -W $'none\npage' -- "$cur"))
      return 0 ;;
    -d|--directory)
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -d -- "$cur"))
      return 0 ;;
    -o|--output|--profile)
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -f -- "$cur"))
      return 0 ;;
    --filter)
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -d -- "$cur") $(compgen -f -X '!*.so' -- "$cur"))
      return 0 ;;
    --setting|--mode|--dpi)
      return 0 ;;
  esac

  if [[ "$cur" == -* ]]; then
    IFS=' '
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return 0
  fi
  # Metafiles (the extension in any case) and folders to find them in.
  compopt -o filenames 2>/dev/null
  COMPREPLY=($(compgen -d -- "$cur") $(compgen -f -X '!*.[gG][eE][mM]' -- "$cur"))
}
complete -F _gemconv gemconv
