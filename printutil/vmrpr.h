// VMRPR: previews and prints print-sequence files.
#pragma once

#include <string>

namespace vmrpr {

// Runs the program on its command line (CP932): empty, "PRINT file" or "PREVIEW file".
// The result is the exit code: 0, or 1 when the temporary folder cannot be made because the
// folder that TEMP names does not exist (the user was told).
int VMRPR_START(const std::string& command_line);

// The notice window (MAINFORM) is created and shown; TEMP_FOLDER is set. false when the
// folder that TEMP (else TMP, else TMPDIR) names does not exist, after a box saying so.
bool MAINFORM_START();
// Destroys the notice window and any preview window and, when no other copy of VMRPR runs,
// removes the program's temporary files (the end of the program, by any end; tests).
void MAINFORM_CLOSE();

}  // namespace vmrpr

// The program's main function: the arguments joined by single blanks are the command line. Uses
// the Env in force (tests install a scripted one), else a desktop Env of its own. The exit code
// is that of the program runner: 0, or 1 after the internal-error box.
int vmrpr_main(int argc, char** argv);
