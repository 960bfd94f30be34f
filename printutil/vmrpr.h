// VMRPR: previews and prints print-sequence files.
#pragma once

#include <string>

namespace vmrpr {

// Runs the program on its command line (CP932): empty, "PRINT file" or "PREVIEW file".
// The result is the exit code, always 0.
int VMRPR_START(const std::string& command_line);

// The notice window (MAINFORM) is created and shown; TEMP_FOLDER is set.
void MAINFORM_START();
// Destroys the notice window and any preview window (the end of the program; tests).
void MAINFORM_CLOSE();

}  // namespace vmrpr

// The program's main function: the arguments joined by single blanks are the command line.
int vmrpr_main(int argc, char** argv);
