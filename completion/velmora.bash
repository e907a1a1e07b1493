# bash completion for velmora                                       -*- shell-script -*-
#
# Completes velmora's options, and file names after the options that take a file. After
# "-c LABEL=" the file part is completed and LABEL= kept. Works in a plain bash; the
# bash-completion package is not needed. Installed as share/bash-completion/completions/velmora.
#
# Keep the option lists in step with velmora's usage text, README.md and doc/velmora.1.

_velmora() {
  local options="-i -o -m -mt -c -s -d -a -t -C -b -j -p -w --poll --serve -v -wl -wf -wt -wm -wb --links=off --links=warn --links=error -h --help --version"
  local cur=${COMP_WORDS[COMP_CWORD]} prev= before=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  ((COMP_CWORD > 1)) && before=${COMP_WORDS[COMP_CWORD - 2]}
  COMPREPLY=()

  # -c LABEL=FILE. Where "=" breaks words (bash's default), the line "-c main=fi" reaches us as
  # the words "-c" "main" "=" "fi" and bash replaces only "fi", so only file names are offered;
  # where it does not, the word is "main=fi" and the candidates are "main=FILE".
  if [[ $cur == "=" && $before == -c ]]; then
    _velmora_files ""
    return
  fi
  if [[ $prev == "=" ]] && ((COMP_CWORD > 2)) && [[ ${COMP_WORDS[COMP_CWORD - 3]} == -c ]]; then
    _velmora_files "$cur"
    return
  fi
  # --links=MODE, the same way: "--links" "=" "w", or the word "--links=w".
  if [[ $cur == "=" && $prev == --links ]]; then
    mapfile -t COMPREPLY < <(compgen -W "off warn error")
    return
  fi
  if [[ $prev == "=" && $before == --links ]]; then
    mapfile -t COMPREPLY < <(compgen -W "off warn error" -- "$cur")
    return
  fi
  if [[ $prev == -c ]]; then
    if [[ $cur == *=* ]]; then
      _velmora_files "${cur#*=}" "${cur%%=*}="
    fi
    return  # the label is the user's own word
  fi

  case $prev in
    -i | -o | -m | -mt | -d | -a | -b | -p)
      _velmora_files "$cur"
      return
      ;;
    -C)
      compopt -o dirnames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      return
      ;;
    -s | -j | -t)
      return  # a site prefix, a number of jobs, a meta-tag
      ;;
    --serve)
      [[ $cur == -* ]] || return  # an address, or the next option
      ;;
  esac

  if [[ -z $cur || $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
  fi
}

# File and folder names that begin with $1, each with the prefix $2 put before it. Names are
# quoted as the shell needs (compopt -o filenames), and folders end in "/": bash adds it itself
# to a bare name, a prefixed one gets it here (and no space after a lone folder, to go on in it).
_velmora_files() {
  local name
  compopt -o filenames 2>/dev/null
  while IFS= read -r name; do
    if [[ -n ${2-} && -d $name ]]; then name+=/; fi
    COMPREPLY+=("${2-}$name")
  done < <(compgen -f -- "$1")
  if [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == */ ]]; then
    compopt -o nospace 2>/dev/null
  fi
}

complete -F _velmora velmora velmora.exe
