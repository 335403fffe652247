# The manual page and the bash completion of tintwell-cli, made from the program's own
# --help texts when it is built, so that neither can say anything the program does not.
#   cmake -DCLI=path/to/tintwell-cli -DOUT=folder -DVERSION=x.y -P cli_manual.cmake
execute_process(COMMAND ${CLI} --help OUTPUT_VARIABLE top RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${CLI} --help failed")
endif()

# The command names: the first word of each line of the "Commands:" list.
set(commands "")
set(in_list FALSE)
string(REPLACE "\n" ";" top_lines "${top}")
foreach(line IN LISTS top_lines)
  if(line STREQUAL "Commands:")
    set(in_list TRUE)
  elseif(in_list AND line MATCHES "^  ([a-z]+) ")
    list(APPEND commands ${CMAKE_MATCH_1})
  elseif(in_list)
    set(in_list FALSE)
  endif()
endforeach()
if(NOT commands)
  message(FATAL_ERROR "no commands in ${CLI} --help")
endif()

# Text as roff shows it: backslashes doubled, and no line taken for a request.
function(roff text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

roff("${top}" top_roff)
set(page ".TH TINTWELL-CLI 1 \"\" \"tintwell-cli ${VERSION}\" \"User Commands\"
.SH NAME
tintwell-cli \\- palette work without a window
.SH DESCRIPTION
.nf
${top_roff}.fi
.SH COMMANDS
")
set(words "")
foreach(command IN LISTS commands)
  execute_process(COMMAND ${CLI} ${command} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CLI} ${command} --help failed")
  endif()
  roff("${help}" help_roff)
  string(APPEND page ".SS ${command}\n.nf\n${help_roff}.fi\n")
  # The options a command's help names, for completion.
  string(REGEX MATCHALL "--[a-z][a-z-]*" names "${help}")
  foreach(short -o -j)
    if(help MATCHES "[ (]${short} ")
      list(APPEND names ${short})
    endif()
  endforeach()
  list(APPEND names --help)
  list(REMOVE_DUPLICATES names)
  list(JOIN names " " names)
  # The values an option's usage lists as choices ("--method maintain|nearest|dither"),
  # less the placeholders in capitals ("--transparent N|auto").
  set(choices "")
  string(REGEX MATCHALL "--[a-z-]+ [A-Za-z0-9-]+(\\|[A-Za-z0-9-]+)+" listed "${help}")
  foreach(item IN LISTS listed)
    string(REGEX MATCH "^(--[a-z-]+) (.*)$" parts "${item}")
    set(option "${CMAKE_MATCH_1}")
    string(REPLACE "|" ";" values "${CMAKE_MATCH_2}")
    list(FILTER values EXCLUDE REGEX "[A-Z]")
    list(JOIN values " " values)
    if(values)
      string(APPEND choices "                ${option}) values=\"${values}\" ;;\n")
    endif()
  endforeach()
  string(APPEND words "        ${command}) options=\"${names}\"\n")
  if(choices)
    string(APPEND words "            case \"\$prev\" in\n${choices}            esac\n")
  endif()
  string(APPEND words "            ;;\n")
  if(command STREQUAL "convert")
    # The kinds --format takes: the names from its line up to "(or 1 to ...)".
    string(REGEX MATCH "--format FMT +([a-z, \n]+)\\(or" kinds "${help}")
    string(REGEX MATCHALL "[a-z]+" formats "${CMAKE_MATCH_1}")
    list(JOIN formats " " formats)
  endif()
endforeach()
if(NOT formats)
  message(FATAL_ERROR "no --format names in ${CLI} convert --help")
endif()
file(WRITE ${OUT}/tintwell-cli.1 "${page}")

list(JOIN commands " " command_words)
file(WRITE ${OUT}/tintwell-cli.bash "# bash completion for tintwell-cli, made from its --help.
_tintwell_cli() {
    local cur=\"\${COMP_WORDS[COMP_CWORD]}\" prev=\"\${COMP_WORDS[COMP_CWORD-1]}\"
    if [ \"\$COMP_CWORD\" -eq 1 ]; then
        COMPREPLY=( \$(compgen -W \"${command_words} --help --version\" -- \"\$cur\") )
        return
    fi
    case \"\$prev\" in
        --format|--in-format)
            COMPREPLY=( \$(compgen -W \"${formats}\" -- \"\$cur\") )
            return ;;
    esac
    local options=\"\" values=\"\"
    case \"\${COMP_WORDS[1]}\" in
${words}    esac
    if [ -n \"\$values\" ]; then
        COMPREPLY=( \$(compgen -W \"\$values\" -- \"\$cur\") )
        return
    fi
    if [[ \"\$cur\" == -* ]]; then
        COMPREPLY=( \$(compgen -W \"\$options\" -- \"\$cur\") )
    else
        COMPREPLY=( \$(compgen -f -- \"\$cur\") )
    fi
}
complete -o filenames -F _tintwell_cli tintwell-cli
")
