// pdehost, the print-dialog host program: it opens the print dialog of a queue with a plug-in
// bundle and runs commands against it, from its command line or a script file (one command a
// line): list the panels, switch panels, apply settings, PPD choices and button presses, write
// every panel as PNG, show the panels' summaries and help answer, show the job options, print a file, send a command job, read the PPD and
// reopen the dialog (the PPD fetched again).
#pragma once

namespace qz {

// The usage text (standard error, with exit status 1 for a bad command line).
inline constexpr const char* kPdeHostUsage =
    "usage: pdehost [-f script] queue plugin-bundle [command ...]\n"
    "commands: panels | show N | setting KEY VALUE | choose KEY CHOICE | copies N |\n"
    "  orientation portrait|landscape|reverse-portrait|reverse-landscape | press TITLE |\n"
    "  png FOLDER | summary | help | options | print FILE [TITLE] | command TEXT |\n"
    "  ppd KEYWORD | marked OPTION | reopen\n"
    "The scheduler is the one CUPS_SERVER names, else libcups' default.\n";

// Runs the program; 0 when the dialog opened and every command succeeded, 1 otherwise (the
// reason as "pdehost: ..." on standard error).
int pdeHostMain(int argc, char** argv);

} // namespace qz
