// The calendar program VmrClDlg. Its one argument is the path of the interface file; without
// one it shows a launcher from which either calendar can be opened by hand.
#pragma once

// The program. The answer travels only through the interface file; the exit code is the
// program runner's: 0, or 1 after the internal-error box. Uses the Env in force (tests install
// a scripted one), else a desktop Env of its own.
int vmrcldlg_main(int argc, char** argv);
