/*
 * Writes completion scripts as fixed shell text with word lists taken from the CLI::App filled in,
 * so a new subcommand or option appears once the script is made again. Both scripts work in the
 * same order: find the subcommand among the words before the cursor, offer a value if the previous
 * word is an option with a fixed set, and otherwise offer words or file names by subcommand. The
 * word lists are joined by spaces and put into the script without quoting, so names must hold no
 * spaces or shell characters.
 */
#include "cli/shell_completion.h"

#include <sstream>

#include "io/output.h"

namespace {

// The visible long and short names of the options of `command`, space
// separated.
std::string OptionWords(const CLI::App& command) {
  std::string strWords;
  for (const CLI::Option* pOption : command.get_options()) {
    // CLI11 hides an option whose group is empty, so hidden options are not offered either.
    if (!pOption->nonpositional() || pOption->get_group().empty()) continue;
    for (const std::string& strName : pOption->get_snames()) strWords += " -" + strName;
    for (const std::string& strName : pOption->get_lnames()) strWords += " --" + strName;
  }
  // Each name brings a space before it, and the first space is cut off here. An empty string is
  // returned as it is, because substr(1) on it would throw.
  return strWords.empty() ? strWords : strWords.substr(1);
}

std::string CommandWords(const CLI::App& app) {
  // "help" must stay first: both scripts take substr(5) to drop "help " and list what help can be
  // asked about. That also needs at least one subcommand, as substr(5) on "help" alone throws.
  std::string strWords = "help";
  for (const CLI::App* pCommand : app.get_subcommands({})) strWords += " " + pCommand->get_name();
  return strWords;
}

// The options before the subcommand whose value is the next word, as a
// case pattern of either shell: the loop that finds the subcommand skips
// that word.
const char c_szOptionsWithValue[] = "--dir | --control-bytes";

// The options whose value is one word of a set, as case arms of either
// shell that offer the words after the option and return: each arm runs
// `szBefore`, the words, `szAfter`.
std::string ValueWordArms(const char* szBefore, const char* szAfter) {
  std::string strWhens;
  for (const std::string& strWhen : ColourWhens()) {
    strWhens += (strWhens.empty() ? "" : " ") + strWhen;
  }
  // The words stand between the two pieces, so `szBefore` may open a quote that `szAfter` closes,
  // as bash needs; zsh passes an empty `szAfter`.
  return std::string("    --color) ") + szBefore + strWhens + szAfter + "; return ;;\n";
}

// The loop starts at 1, past the command's own name, and stops before the word being completed. In
// "velline --dir X lint", --dir advances i once more, so X is not taken for the subcommand.
std::string BashScript(const CLI::App& app) {
  std::ostringstream out;
  out << "# bash completion for velline, made by velline --completion=bash\n"
         "_velline() {\n"
         "  local word=${COMP_WORDS[COMP_CWORD]} command=\"\" i\n"
         "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
         "    case ${COMP_WORDS[i]} in\n"
         "      "
      << c_szOptionsWithValue
      << ") ((i++)) ;;\n"
         "      -*) ;;\n"
         "      *) command=${COMP_WORDS[i]}; break ;;\n"
         "    esac\n"
         "  done\n"
         "  case ${COMP_WORDS[COMP_CWORD - 1]} in\n"
      << ValueWordArms("COMPREPLY=($(compgen -W \"", "\" -- \"$word\"))")
      << "  esac\n"
         "  local words\n"
         "  case $command in\n"
         "    \"\") words=\""
      << CommandWords(app)
      << "\" ;;\n"
         "    help) words=\""
      << CommandWords(app).substr(5) << "\" ;;\n";
  for (const CLI::App* pCommand : app.get_subcommands({})) {
    out << "    " << pCommand->get_name() << ") words=\"" << OptionWords(*pCommand) << "\" ;;\n";
  }
  // Words are offered where a subcommand, a help topic or an option is expected, and file names
  // elsewhere.
  out << "  esac\n"
         "  if [[ -z $command || $command == help || $word == -* ]]; then\n"
         "    COMPREPLY=($(compgen -W \"$words\" -- \"$word\"))\n"
         "  else\n"
         "    COMPREPLY=($(compgen -f -- \"$word\"))\n"
         "  fi\n"
         "}\n"
         "complete -o filenames -F _velline velline\n";
  return out.str();
}

std::string ZshScript(const CLI::App& app) {
  std::ostringstream out;
  // Arrays in zsh count from 1, so the first word after velline is number 2, where bash has 1.
  out << "#compdef velline\n"
         "# zsh completion for velline, made by velline --completion=zsh\n"
         "_velline() {\n"
         "  local command=\"\" i\n"
         "  for ((i = 2; i < CURRENT; i++)); do\n"
         "    case ${words[i]} in\n"
         "      "
      << c_szOptionsWithValue
      << ") ((i++)) ;;\n"
         "      -*) ;;\n"
         "      *) command=${words[i]}; break ;;\n"
         "    esac\n"
         "  done\n"
         "  case ${words[CURRENT - 1]} in\n"
      << ValueWordArms("compadd -- ", "")
      << "  esac\n"
         "  case $command in\n"
         "    \"\") compadd -- "
      << CommandWords(app)
      << " ;;\n"
         "    help) compadd -- "
      << CommandWords(app).substr(5) << " ;;\n";
  for (const CLI::App* pCommand : app.get_subcommands({})) {
    out << "    " << pCommand->get_name() << ") if [[ $PREFIX == -* ]]; then compadd -- "
        << OptionWords(*pCommand) << "; else _files; fi ;;\n";
  }
  // The last line calls the function because zsh autoloads the file as the body of _velline: the
  // first completion runs this text, which defines the function and must then complete as well.
  out << "  esac\n"
         "}\n"
         "_velline \"$@\"\n";
  return out.str();
}

}  // namespace

std::string CompletionScript(const CLI::App& app, const std::string& strShell) {
  if (strShell == "bash") return BashScript(app);
  if (strShell == "zsh") return ZshScript(app);
  return std::string();
}
