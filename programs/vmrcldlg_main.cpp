// Entry point of the program. Its work lives in the caldialog/ library (vmrcldlg_main).
int vmrcldlg_main(int argc, char** argv);
int main(int argc, char** argv) { return vmrcldlg_main(argc, argv); }
